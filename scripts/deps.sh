# Debian packages for the run and test commands, installed when missing
# (with sudo when not root). Sourced by the scripts:
#   kestrova_install_deps run|test   what building and running or testing needs
#   kestrova_need PACKAGE...         anything else one step needs
kestrova_need() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  kestrova_apt "${sudo[@]}" apt-get update -qq
  kestrova_apt "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Runs an apt-get command, waiting up to 20 minutes while another package
# manager holds its lock (a fresh machine often runs its own updates at first
# boot). Any other failure ends at once with apt's message.
kestrova_apt() {
  local log waited=0
  log=$(mktemp)
  until "$@" -o DPkg::Lock::Timeout=60 >"$log" 2>&1; do
    if ! grep -qiE 'could not get lock|unable to lock|is held by process' "$log" || [ "$waited" -ge 1200 ]; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "Waiting for another package manager to finish..."
    sleep 10
    waited=$((waited + 10))
  done
  rm -f "$log"
}

kestrova_install_deps() {
  # libsecret-1-0: QtKeychain loads it at run time to reach the Secret Service.
  local packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libtinyxml-dev qtkeychain-qt6-dev
                  libsecret-1-0)
  if [ "$1" = test ]; then
    packages+=(clang libclang-rt-dev boinc-client xvfb xauth xdotool desktop-file-utils groff-base)
    # BOINC's own reader of cc_config.xml, the judge of what a save changes.
    packages+=(libboinc-app-dev)
    # The secret store's test runs a Secret Service on a session bus of its own.
    packages+=(dbus-daemon gnome-keyring)
    # The README's Ansible playbook is run against real clients.
    packages+=(ansible)
  fi
  if [ "$1" = run ]; then
    packages+=(xvfb xauth)
  fi
  kestrova_need "${packages[@]}"
}
