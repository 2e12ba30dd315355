#!/usr/bin/env bash
# Runs the ping tests of the networking tests ($1) where an ICMP echo really
# travels: in a private network namespace of a private user namespace
# (unshare -rn), with its loopback up and its own ping_group_range opened to
# the namespace's root group, so datagram ICMP sockets work without
# privileges. The host's settings are never touched. A second namespace
# ignores echo requests, where a ping waits out its second. Where unshare or
# ip is refused the run prints "SKIPPED:" and ends with 0.
set -u
tests=$1
if ! unshare -rn true 2>/dev/null; then
  echo "SKIPPED: unshare -rn is not allowed here, the ping tests need a network namespace"
  exit 0
fi
if ! unshare -rn ip link set lo up 2>/dev/null; then
  echo "SKIPPED: ip (iproute2) cannot bring a namespace's loopback up here"
  exit 0
fi
run() {
  local setup=$1 variable=$2
  unshare -rn sh -c "ip link set lo up && echo '0 0' > /proc/sys/net/ipv4/ping_group_range && $setup
                     exec env $variable=1 \"\$0\" --gtest_filter='PingRoutine.*'" "$tests"
}
run "" OMBRA_PING_NAMESPACE || exit 1
run "echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all &&" OMBRA_PING_NO_ECHO || exit 1
