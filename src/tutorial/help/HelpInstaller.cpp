/*
 * Mounts a new help popup and then reports help as available; without a mount it returns null and
 * reports nothing.
 */
#include "tutorial/help/HelpInstaller.h"

#include "app/shell/AppServices.h"
#include "app/shell/ViewController.h"
#include "tutorial/help/HelpView.h"

std::shared_ptr<HelpView> HelpInstaller::install(ViewController& vc) {
  tarvo::View* mount = vc.mount(RootMount::Help);
  if (!mount) return nullptr;
  auto help = std::make_shared<HelpView>();
  mount->addSubview(help);
  AppServices::setHelpAvailable(true);
  return help;
}
