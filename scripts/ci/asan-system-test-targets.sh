# Sourced: the targets of the sanitized system tests (scripts/ci/asan-system-tests.sh),
# which CI's asan lane builds together with the in-process tests.
# shellcheck disable=SC2034  # read by the scripts that source this
ASAN_SYSTEM_TEST_TARGETS=(dfu_system_tests kelo_sim_system_tests kelo_sim_testbed_tests status_reset_probe)
