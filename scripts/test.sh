#!/usr/bin/env bash
# Installs, builds and runs every test on SQLite and on a PostgreSQL server of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Formatting is part of the test: .clang-format says how every C++ file looks.
./scripts/check-format.sh
# So is the layering: no include reaches a layer above its own.
./scripts/check-layers.sh

pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
pgdir=$(mktemp -d /tmp/tolvenbrook-pg.XXXXXX)
chmod 755 "$pgdir"
pgpass=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$pgdir"
  as_pg=(runuser -u postgres --)
else
  as_pg=()
fi

port=54329
while (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done

echo "$pgpass" >"$pgdir/pwfile"
[ "$(id -u)" -eq 0 ] && chown postgres: "$pgdir/pwfile"
"${as_pg[@]}" "$pgbin/initdb" -D "$pgdir/data" -U postgres --pwfile="$pgdir/pwfile" \
  --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$pgdir/initdb.log"
rm -f "$pgdir/pwfile"

stop_pg() {
  "${as_pg[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}
trap stop_pg EXIT

"${as_pg[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -w -l "$pgdir/server.log" \
  -o "-p $port -k $pgdir -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off" start >/dev/null

export TB_TEST_PG="host=127.0.0.1 port=$port user=postgres password=$pgpass"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build -j"$(nproc)" --output-on-failure --timeout 600
# In CI each test executable also runs whole, once, in one process: a test that leaves global
# state behind fails the tests after it there, where CTest's one process per test hides it.
if [ -n "${CI:-}" ]; then
  ./scripts/test-whole.sh
fi
