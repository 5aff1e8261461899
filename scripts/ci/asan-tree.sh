# shellcheck shell=bash
# The configuration of the AddressSanitizer tree (build-asan), sourced by
# sanitizer-lane.sh and asan-system-tests.sh so that both build the same
# tree. It is optimised as the shipped build is (RelWithDebInfo's -O2
# -DNDEBUG): what the optimiser does to the code (asio's allocation inlined
# across units, say) is what is checked. Line tables are all CI needs from
# debug information (stack traces of failures); full -g makes compiling and
# linking slower and objects larger.
ASAN_TREE_CONFIGURATION=(
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  -DKELO_SANITIZE=ON
)
