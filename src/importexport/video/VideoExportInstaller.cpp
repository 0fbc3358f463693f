// Installs the video exporter: see VideoExportInstaller.h.
#include "importexport/video/VideoExportInstaller.h"

#include "importexport/video/MFrames.h"
#include "stage/world/MStage.h"

// Points the stage's frame recorder at the shared MFrames instance, or at null to detach it.
void VideoExportInstaller::install() {
  MStage::setFrameRecorder(&MFrames::instance());
}

void VideoExportInstaller::uninstall() {
  MStage::setFrameRecorder(nullptr);
}
