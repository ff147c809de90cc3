#!/usr/bin/env bash
# The report's bulk PDF against wkhtmltopdf, WeasyPrint and ReportLab on the
# same demo vouchers, measured side by side in one run (see README.md here).
#
# Usage: bench/peers/run.sh [--vouchers 1000,10000,100000]
#          [--peers wkhtmltopdf,weasyprint,reportlab] [--build DIR] [--kwhost PATH] [--work DIR]
#          [--time-limit SECONDS] [--memory-limit GB] [--weasyprint-max N]
#          [--voucher-type A1] [--out FILE.md] [--keep]
#
# The peers and the PDF readers are Debian packages used by this benchmark
# only: run as root, the script installs the missing ones with apt-get;
# otherwise it prints the command and stops. kwhost and kwdemo are built
# in the build folder (default build/) first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

build="$root/build"
args=("$@")
for ((i = 0; i < ${#args[@]}; ++i)); do
  if [[ ${args[i]} == --build && $((i + 1)) -lt ${#args[@]} ]]; then build=${args[i + 1]}; fi
  if [[ ${args[i]} == --help || ${args[i]} == -h ]]; then exec /usr/bin/python3 "$here/compare.py" --help; fi
done

packages=(wkhtmltopdf weasyprint python3-reportlab poppler-utils fonts-noto-cjk time sqlite3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) == 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  else
    echo "run.sh: missing Debian packages; install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

if [[ ! -f $build/CMakeCache.txt ]]; then
  echo "run.sh: no configured build in $build (make build, or --build DIR)" >&2
  exit 1
fi
cmake --build "$build" --target kwhost kwdemo -j2 > /dev/null

cd "$root"
KW_PEERS_COMMAND="bench/peers/run.sh $*" exec /usr/bin/python3 "$here/compare.py" --build "$build" "$@"
