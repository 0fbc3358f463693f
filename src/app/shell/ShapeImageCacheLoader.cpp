// One decoding task per picture; the main run loop inserts the results. A
// missing picture is not stored, as with the cache's own loading.
#include "app/shell/ShapeImageCacheLoader.h"

#include "app/shell/UIController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"

std::shared_ptr<std::atomic<size_t>>& ShapeImageCacheLoader::counter() {
  static auto c = std::make_shared<std::atomic<size_t>>(0);
  return c;
}

size_t ShapeImageCacheLoader::pending() {
  return counter()->load();
}

void ShapeImageCacheLoader::start() {
  auto left = counter();
  for (const std::string& name : UIController::instance().shapesprefillnames()) {
    left->fetch_add(1);
    tarvo::DispatchQueue::global().async([name, left] {
      tarvo::ImageRef img = tarvo::Image::named(name + ".png");
      tarvo::RunLoop::main().performOnMain([name, img, left] {
        UIController::instance().commonimgs.insert(name, img);
        left->fetch_sub(1);
      });
    });
  }
}
