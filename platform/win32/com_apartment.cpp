// COM set up once on each thread that decodes, and left when the thread ends.
#include "com_apartment.h"

#include <objbase.h>

namespace varnowel {

namespace {

// One a thread. A single-threaded apartment, because the thread may be the dialog's, whose
// open-file dialog needs one later; the codecs' objects are made and used on this thread alone,
// so no call is ever marshalled. A thread already in the multithreaded apartment answers
// RPC_E_CHANGED_MODE and stays in it, which the codecs take as well.
class Apartment {
 public:
  Apartment() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    joined_ = SUCCEEDED(result);  // S_FALSE too: the thread was in it already, and counts once more
    usable_ = joined_ || result == RPC_E_CHANGED_MODE;
  }
  ~Apartment() {
    if (joined_) CoUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

  bool usable() const { return usable_; }

 private:
  bool joined_ = false;
  bool usable_ = false;
};

}  // namespace

bool JoinComApartment() {
  thread_local const Apartment apartment;
  return apartment.usable();
}

}  // namespace varnowel
