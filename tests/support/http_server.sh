# The tests' HTTP server (http_test_server.py, 127.0.0.1 only) for the shell tests that serve a
# made-up log: sourced after harness.sh, before or after make_scratch.
# shellcheck shell=bash

http_server_script=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/http_test_server.py
command -v python3 >/dev/null || skip "no python3 for the HTTP server"

# start_server NAME ARGUMENTS...: the tests' HTTP server on a port of its choosing, written to
# ${ports[NAME]}, its requests logged in NAME.requests. Its standard input is a FIFO that only
# this shell holds open for writing; closing it ends the server (stop_servers, when the test
# ends).
declare -A ports
server_pids=()
server_inputs=()
start_server() {
  local name=$1 input
  shift
  mkfifo "$name.stdin"
  exec {input}<>"$name.stdin"
  server_inputs+=("$input")
  (
    for input in "${server_inputs[@]}"; do exec {input}>&-; done
    exec python3 "$http_server_script" --port-file "$name.port" --request-log "$name.requests" \
      --max-seconds 900 "$@" <"$name.stdin" >/dev/null 2>"$name.err"
  ) &
  server_pids+=($!)
  wait_for_flag "$name.port" 1 || give_up "server $name did not start: $(cat "$name.err")"
  ports[$name]=$(cat "$name.port")
}
stop_servers() {
  local input pid
  for input in "${server_inputs[@]}"; do exec {input}>&-; done
  for pid in "${server_pids[@]}"; do
    wait_for_end "$pid" || kill "$pid"
  done
}
at_exit stop_servers
