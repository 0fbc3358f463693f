// StageShellServices: what the stage asks of the app shell (device class,
// ball limit, skin prefix, toolbar and full-screen state). The shell implements
// it and wires it in with MStage::setShellServices(); until then the tablet
// defaults below answer.
#pragma once

#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/PictureCache.h"

class StageShellServices {
 public:
  virtual ~StageShellServices() = default;
  virtual bool lightrender() const { return false; }
  // 0 tablet (1024 x 768 layout), 1 phone.
  virtual int plateform() const { return 0; }
  virtual std::string model() const { return ""; }
  virtual bool isiPhoneX() const { return false; }
  virtual float stageratio() const { return 1.0f; }
  // How many balls (shape codes 0..3) the stage keeps.
  virtual int shapecountmax() const { return 45; }
  virtual int currentshapetoolbar() const { return 0; }
  virtual bool stagefullscreen() const { return false; }
  // The page shown: 0 home, 1 stage.
  virtual int currentpage() const { return 1; }
  virtual std::string getskinprefix(int skin) const { return skin == 1 ? "bw_" : ""; }
  // The popup showing (0 none) and whether a stage is current: the touch
  // handler acts only on the stage page of a current stage without a popup.
  virtual int currentpopup() const { return 0; }
  virtual bool hascurrentstage() const { return true; }
  // The logical screen (1024 x 768 on tablets), the device screen in points,
  // and the ratio the touch probes scale by (1.0 on tablets, 0.46875 on phones).
  virtual tarvo::Size screensize() const { return {1024, 768}; }
  virtual tarvo::Size realscreensize() const { return {1024, 768}; }
  virtual float screenratio() const { return 1.0f; }
  // A point of the root view in the coordinates of the view that holds the
  // stage's world view (the same on a tablet).
  virtual tarvo::Point rootToStageView(tarvo::Point p) const { return p; }
  // A picture of the shared image cache; by default read from the bundle.
  virtual tarvo::ImageRef getcommonimg(const std::string& name) const { return tarvo::Image::named(name); }
  // A kit set's background picture, held apart from the shared cache; by
  // default read from the bundle, the last one kept decoded: a song opened
  // after another of the same kit set shows it without decoding it again.
  virtual tarvo::ImageRef getbackgroundimg(const std::string& name) const { return backgrounds_.get(name); }

 private:
  mutable tarvo::PictureCache backgrounds_{0,
                                           [](const std::string& name) { return tarvo::Image::named(name); }};
};
