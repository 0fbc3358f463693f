// A cloud-storage service that records what it is asked; the test answers by
// posting the wrapper's notifications itself.
#pragma once

#include <string>
#include <vector>

#include "app/services/CloudStorage.h"

// Stands in for the service with no network and no answers of its own: requests append their name
// to one ordered list, and the state queries read two flags that a test may also set directly.
// Starting a download raises downloadingflag and only a cancel lowers it, so a test that plays a
// finished download must clear the flag itself.
struct FakeCloudStorage : CloudStorage {
  bool signedin = true;
  bool downloadingflag = false;
  std::vector<std::string> calls;
  std::string lastname, lastpath;

  bool linked() const override { return signedin; }
  void connect() override { calls.push_back("connect"); }
  void getfilelist() override { calls.push_back("getfilelist"); }
  void downloadfile(const std::string& name, const std::string& path) override {
    calls.push_back("downloadfile");
    lastname = name;
    lastpath = path;
    downloadingflag = true;
  }
  void downloadcancel() override {
    calls.push_back("downloadcancel");
    downloadingflag = false;
  }
  void upload(const std::string&, const std::string&) override { calls.push_back("upload"); }
  void uploadcancel() override { calls.push_back("uploadcancel"); }
  void disconnect() override {
    calls.push_back("disconnect");
    signedin = false;
  }
  bool uploading() const override { return false; }
  bool downloading() const override { return downloadingflag; }
};
