#!/usr/bin/env bash
# Two players on loopback: the kit's master server, then the netplay player
# (ombra-netplay) started twice on the data it builds, once as the server
# and once as the client (NetPlayDriver.h says what each does). Both must end
# by themselves within the 20 s their scripts allow; what they printed is
# shown and checked.
#   RunNetPlay.sh <ombra-netplay> <netkit_server> <work folder>
# The players' per-user folders (their logs among them) go below the work
# folder, never to the real home.
set -u
player=$1
server=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
export SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
export HOME=$work XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache

if ! "$player" --build-netplay-data "$work" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "the netplay data did not build"
  exit 1
fi

"$server" --server master --port 0 --seconds 60 >"$work/master.log" 2>&1 &
master=$!
trap 'kill $master 2>/dev/null' EXIT
address=
for _ in $(seq 100); do
  address=$(sed -n 's/^master: listening on \([0-9.]*:[0-9]*\).*/\1/p' "$work/master.log" | head -n 1)
  [[ -n $address ]] && break
  sleep 0.1
done
if [[ -z $address ]]; then
  cat "$work/master.log"
  echo "the master server did not start"
  exit 1
fi

play() {
  local role=$1
  mkdir -p "$work/$role"
  HOME=$work/$role XDG_DATA_HOME=$work/$role/data XDG_CONFIG_HOME=$work/$role/config \
    XDG_CACHE_HOME=$work/$role/cache OMBRA_NETPLAY_ROLE=$role OMBRA_NETPLAY_MASTER=$address \
    timeout 40 "$player" --headless --frames 100000000 --data-folder "$work/Data" >"$work/$role.log" 2>&1
}
play server &
serverRun=$!
play client &
clientRun=$!
wait $clientRun
clientStatus=$?
wait $serverRun
serverStatus=$?

for role in server client; do
  echo "--- $role"
  grep "^netplay $role:" "$work/$role.log"
done
failed=0
expect() {
  if ! grep -qF "netplay $1: $2" "$work/$1.log"; then
    echo "expected \"netplay $1: $2\""
    failed=1
  fi
}
expect server "registered 'OmbraNetPlay' with the master server as row"
expect server "player 1 joined and was sent 2 buffered calls"
expect server "the player left; done"
expect client "found host 'Loopback Game' (two players on one machine) of 'OmbraNetPlay'"
expect client "connected as player 1"
expect client "heard the greeting \"welcome to the loopback game\" 42 from player 0"
expect client "instantiated Mover(Clone) with view AllocatedID: 1"
expect client "the copy followed the server's to x="
grep -q "state updates (reliable, delta packed)" "$work/client.log" || failed=1
# The players' data is their own: a clean start has no error of the engine.
for role in server client; do
  if grep -q "quarn error" "$work/$role.log"; then
    echo "the $role reported a managed runtime error"
    failed=1
  fi
done
if ((clientStatus != 0 || serverStatus != 0 || failed)); then
  echo "server ended with $serverStatus, client with $clientStatus"
  for role in server client; do
    echo "--- $role log"
    cat "$work/$role.log"
  done
  exit 1
fi
echo "both players ended by themselves"
