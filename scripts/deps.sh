# Installs the Debian packages a step needs, when they are missing.
# Sourced by the run and test scripts: kestrova_install_deps run|test
kestrova_install_deps() {
  local packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libtinyxml-dev)
  if [ "$1" = test ]; then
    packages+=(clang libclang-rt-dev boinc-client xvfb xauth xdotool)
  fi
  if [ "$1" = run ]; then
    packages+=(xvfb xauth)
  fi
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
