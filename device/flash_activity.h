#pragma once

#include <atomic>

namespace kelo::device {

// Whether an image is being erased or written right now. A controller
// interrupted then is left without a valid image, so whoever could end the
// process (the window's close) asks first. Marked by the device operations
// from any thread, read from the main thread.
class FlashActivity {
 public:
  // Marks one download for as long as it lives.
  class Mark {
   public:
    explicit Mark(FlashActivity& activity) : activity_(activity) { activity_.running_.fetch_add(1); }
    ~Mark() { activity_.running_.fetch_sub(1); }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

   private:
    FlashActivity& activity_;
  };

  bool busy() const { return running_.load() > 0; }

  // For operations that nobody watches.
  static FlashActivity& unwatched() {
    static FlashActivity activity;
    return activity;
  }

 private:
  std::atomic<int> running_{0};
};

}  // namespace kelo::device
