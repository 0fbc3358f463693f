// What the app's popups ask of the cloud-storage service: sign in, list the
// root of the app's folder, download one file, upload one file, cancel and
// sign out. Every result comes back as a notification on the main thread. The
// import and export code implements it; the root view controller hands it
// out, and hands out nothing while the service is off (no app key).
#pragma once

#include <string>

class CloudStorage {
 public:
  virtual ~CloudStorage() = default;

  // Whether a signed-in account is there (tokens stored).
  virtual bool linked() const = 0;
  // Starts the sign-in unless already signed in; its end is routed by popup.
  virtual void connect() = 0;
  virtual void getfilelist() = 0;
  virtual void downloadfile(const std::string& name, const std::string& path) = 0;
  virtual void downloadcancel() = 0;
  virtual void upload(const std::string& name, const std::string& filepath) = 0;
  virtual void uploadcancel() = 0;
  // Revokes the access and forgets the stored tokens.
  virtual void disconnect() = 0;
  virtual bool uploading() const = 0;
  virtual bool downloading() const = 0;
};
