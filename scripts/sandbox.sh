# A private view of this machine for driving the built program: run as
# root inside `unshare -m -n` (own mounts, no network), it mounts empty
# folders over the client's configuration and data folders, so that the
# program finds the data folder the caller chose and neither the real
# client's files nor the real user profile are read or changed.
# Source it, then: kestrova_sandbox DATA_FOLDER WORK_FOLDER

kestrova_sandbox() {
  local data=$1 work=$2
  mount --make-rprivate /
  local dir
  for dir in /etc/boinc-client /var/lib/boinc /var/lib/boinc-client; do
    [ -d "$dir" ] && mount -t tmpfs tmpfs "$dir"
  done
  if [ ! -d /etc/boinc-client ]; then
    echo "no /etc/boinc-client to mount over (Debian's boinc-client package provides it)" >&2
    return 1
  fi
  # The client's tools read the data folder from here, without the final slash.
  printf 'data_dir=%s\n' "${data%/}" >/etc/boinc-client/config.properties
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# For tools that show the editor with the sample file of the documentation:
# the sample where the client's own file lies, a virtual X server, and both
# undone when the calling script ends. Needs scripts/xvfb.sh sourced.
kestrova_sample_desktop() {
  local root=$1
  KESTROVA_SAMPLE_WORK=$(mktemp -d)
  trap 'kestrova_stop_xvfb; rm -rf "$KESTROVA_SAMPLE_WORK"' EXIT
  kestrova_sandbox /var/lib/boinc-client/ "$KESTROVA_SAMPLE_WORK"
  cp "$root/tools/screenshots/sample/cc_config.xml" /var/lib/boinc-client/
  kestrova_start_xvfb
}
