# asio picks its aligned allocation (std::aligned_alloc and free, or plain
# operator new and delete) from macros that exist only once a standard
# header has been read. A unit that includes asio first then frees with
# the other pair than a unit that did not: AddressSanitizer stops on that
# (alloc-dealloc-mismatch). The choice is made here, once, from what the
# C++ library declares, so that every unit agrees whatever it includes first.
include(CheckCXXSymbolExists)
check_cxx_symbol_exists(aligned_alloc cstdlib KELO_CXX_HAS_ALIGNED_ALLOC)
if(KELO_CXX_HAS_ALIGNED_ALLOC)
  set(KELO_ASIO_ALIGNED_ALLOC ASIO_HAS_STD_ALIGNED_ALLOC=1)
else()
  set(KELO_ASIO_ALIGNED_ALLOC ASIO_DISABLE_STD_ALIGNED_ALLOC)
endif()
