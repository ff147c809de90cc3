#!/usr/bin/env bash
# Installs the build under a prefix of the test's own, moves the prefix, and
# runs the product from there: kwhost and kwdemo answer --version, kwdemo
# makes an installation and kwhost opens the plug-in's window on it. The
# current folder is the test's own, so nothing can be found relative to the
# build; the build's link to the plug-in must be relative too.
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kw_install_test_XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

link=$(readlink "$build/host/ZKPW31C.so")
case "$link" in
  /*) echo "the plug-in link beside kwhost is absolute: $link" >&2; exit 1 ;;
esac

cmake --install "$build" --prefix "$work/prefix" > /dev/null
mv "$work/prefix" "$work/moved"
prefix="$work/moved"
for file in bin/kwhost bin/kwdemo bin/brannokd lib/kwvoucher/ZKPW31C.so lib/kwvoucher/libQuillex.so \
            lib/kwvoucher/libBitmora.so share/kwvoucher/kw-fonts.conf share/kwvoucher/messages.txt; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done

"$prefix/bin/kwhost" --version | grep -q '^kwhost [0-9]'
"$prefix/bin/kwdemo" --version | grep -q '^kwdemo [0-9]'
"$prefix/bin/kwdemo" --vouchers 5 "$work/demo" > /dev/null
env -u KWE_REGISTRY -u KW_FONTS_CONF "$prefix/bin/kwhost" --install "$work/demo" version > "$work/out.txt"
grep -q . "$work/out.txt" || { echo "kwhost printed no version stamp" >&2; exit 1; }
echo "installed product ran from $prefix"
