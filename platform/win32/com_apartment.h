// COM on the threads that decode photos through the Windows Imaging Component.
#pragma once

namespace varnowel {

// Makes sure COM is set up on the calling thread, once for the thread's life: a single-threaded
// apartment, or whatever apartment the thread is in already. False when COM cannot be had.
bool JoinComApartment();

}  // namespace varnowel
