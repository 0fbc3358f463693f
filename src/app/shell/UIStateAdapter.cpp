// Forwards to UIController::instance().
#include "app/shell/UIStateAdapter.h"

#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"

namespace {
// Looked up on each call and never stored, so the adapter follows an instance that resetForTests
// has replaced.
UIController& ui() {
  return UIController::instance();
}
}  // namespace

bool UIStateAdapter::lightrender() const {
  return ui().lightrender();
}
int UIStateAdapter::plateform() const {
  return ui().plateform;
}
std::string UIStateAdapter::model() const {
  return ui().model;
}
bool UIStateAdapter::isiPhoneX() const {
  return ui().isiPhoneX();
}
float UIStateAdapter::stageratio() const {
  return ui().stageratio;
}
int UIStateAdapter::shapecountmax() const {
  return ui().shapecountmax;
}
int UIStateAdapter::currentshapetoolbar() const {
  return ui().currentshapetoolbar;
}
bool UIStateAdapter::stagefullscreen() const {
  return ui().stagefullscreen;
}
std::string UIStateAdapter::getskinprefix(int skin) const {
  return UIController::getskinprefix(skin);
}

// Goes through get, while UIController::getcommonimg goes through find on the same cache.
tarvo::ImageRef UIStateAdapter::getcommonimg(const std::string& name) const {
  return ui().commonimgs.get(name);
}
tarvo::ImageRef UIStateAdapter::getbackgroundimg(const std::string& name) const {
  return ui().stagebackgrounds.get(name);
}

int UIStateAdapter::currentpage() const {
  return ui().currentpage;
}
int UIStateAdapter::currentpopup() const {
  return ui().currentpopup;
}
// Tells whether a stage exists, which is not the same as currentpage being 1: home_load and
// home_new set the page before newstage makes the stage.
bool UIStateAdapter::hascurrentstage() const {
  return ui().stage != nullptr;
}
tarvo::Size UIStateAdapter::screensize() const {
  return ui().screensize;
}
tarvo::Size UIStateAdapter::realscreensize() const {
  return ui().realscreensize;
}
float UIStateAdapter::screenratio() const {
  return ui().screenratio;
}

tarvo::Point UIStateAdapter::rootToStageView(tarvo::Point p) const {
  // The controller is set in viewDidLoad and cleared when it is destroyed. Without it, or before
  // it has a stage view, the point comes back unconverted, so callers need no test of their own.
  ViewController* c = ui().controller;
  if (!c || !c->stageview()) return p;
  return c->stageview()->convertPointFrom(p, nullptr);
}
