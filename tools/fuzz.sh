#!/bin/sh
# Fuzzes the wire decoder and the client-statement parsers with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, for a while each.
#
#   tools/fuzz.sh [SECONDS]      (default 120 per target)
#
# Builds its own tree (build-fuzz, with clang) and keeps the corpora in
# build-fuzz/corpus; a crash leaves its input in build-fuzz/findings. Not
# part of the tests: run it when the decoder or the parsers change.
set -eu
seconds=${1:-120}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${KW_FUZZ_DIR:-$root/build-fuzz}
jobs=${JOBS:-2}

cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF -DKW_SANITIZE=ON \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$out" --target kw_com kw_appserver -j "$jobs"

link() {
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -I"$root" \
    "$root/tools/fuzz/$1.cpp" -o "$out/$1" \
    "$out/appserver/libkw_appserver.a" "$out/platform/com/libkw_com.a" "$out/platform/rtl/libkw_rtl.a" \
    $(pkg-config --libs sqlite3 libpq icu-i18n icu-uc libcrypto) -ldl -lpthread
}
link fuzz_marshal
link fuzz_statements

mkdir -p "$out/findings"
for target in fuzz_marshal fuzz_statements; do
  mkdir -p "$out/corpus/$target"
  echo "== $target: $seconds s"
  # A decoder that believes a length allocates: 512 MB of memory ends the run.
  "$out/$target" "$out/corpus/$target" -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=256 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$out/findings/$target-" 2>&1 |
    grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::|Done|==[0-9]+==ERROR|SUMMARY|Test unit written)' || true
done
ls "$out/findings"
