#!/usr/bin/env bash
# A demo installation whose company database lives in PostgreSQL: starts a
# private cluster in FOLDER/pg (as the tests do: initdb, trust, a Unix socket
# in that folder, no TCP), fills it with kwdemo --postgres and leaves the
# installation in FOLDER/install. Stop the cluster with
#   pg_ctl -D FOLDER/pg/data stop        (as root: runuser -u postgres -- pg_ctl ...)
#
# Usage: tools/demo-postgres.sh FOLDER [BUILD_DIR] [kwdemo options]
set -euo pipefail
if [[ $# -lt 1 || $1 == --help ]]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  [[ $# -lt 1 ]] && exit 2 || exit 0
fi
folder=$(realpath -m "$1")
build=${2:-build}
shift $(( $# >= 2 ? 2 : 1 ))
kwdemo=$(realpath "$build/appserver/kwdemo")

bin=${KW_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}
if [[ -z $bin || ! -x $bin/pg_ctl ]]; then
  echo "demo-postgres: no PostgreSQL server programs (install the Debian package postgresql: make deps)" >&2
  exit 1
fi

mkdir -p "$folder/pg"
runas=()
if [[ $(id -u) == 0 ]]; then
  # PostgreSQL refuses to run as root.
  chown postgres:postgres "$folder/pg"
  runas=(runuser -u postgres --)
fi
chmod 755 "$folder" "$folder/pg"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
if [[ ! -d $folder/pg/data ]]; then
  "${runas[@]}" "$bin/initdb" -D "$folder/pg/data" -U kw -A trust -E UTF8 --locale=C --no-sync > /dev/null
fi
"${runas[@]}" "$bin/pg_ctl" -D "$folder/pg/data" -l "$folder/pg/server.log" -w -t 120 \
  -o "-k $folder/pg -p $port -c listen_addresses=" start > /dev/null
conninfo="host=$folder/pg port=$port user=kw dbname=postgres"
"$kwdemo" --force --postgres "$conninfo" "$@" "$folder/install" > /dev/null
echo "PostgreSQL cluster: $folder/pg/data ($conninfo)"
echo "installation:       $folder/install"
echo "try:                $build/host/kwhost --install $folder/install info"
