# The LLVM release whose clang-tidy, clang-format and clang (the fuzzer's compiler) the
# tools run, named here only: tools/install-deps.sh installs that release's packages,
# tools/lint.sh and tools/fuzz.sh run its programs, and tools/lint.sh fails when
# CMakePresets.json names another clang-tidy. Sourced by those scripts.
llvm_version=14
