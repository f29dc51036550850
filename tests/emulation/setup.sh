#!/usr/bin/env bash
# usage: setup.sh FOLDER
#
# Fills FOLDER with what it takes to run 32-bit x86 programs on this machine. `run32 PROGRAM` runs
# a 32-bit Linux program. Most kernels can do that themselves. For one that cannot, as on some
# virtual machines, `run32`, `wine` and `wineserver` become wrappers around qemu-i386. Nothing
# outside FOLDER is changed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
tools=$(cd "$1" && pwd)

wrapper() {
  printf '#!/bin/sh\n%s "$@"\n' "$2" >"$tools/$1"
  chmod +x "$tools/$1"
}

# Debian 12's own QEMU shares one segment table between all threads, which makes Wine crash at
# random. The one from backports does not, and it is linked statically.
fetch_qemu() (
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
  mkdir -p lists/partial
  find_mirror() { apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 'Codename: bookworm'; }
  [[ $(find_mirror) ]] || apt-get -qq update
  keys=/usr/share/keyrings/debian-archive-keyring.gpg
  echo "deb [arch=amd64 signed-by=$keys] $(find_mirror | sed -n 1p) bookworm-backports main" >sources.list
  apt=(apt-get -qq -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=-
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work" -o "APT::Sandbox::User=$(id -un)"
    -o Acquire::Retries=3)
  "${apt[@]}" update
  "${apt[@]}" download qemu-user/bookworm-backports
  dpkg-deb --fsys-tarfile qemu-user_*.deb | tar -x ./usr/bin/qemu-i386
  mv usr/bin/qemu-i386 "$tools"
)

if /lib/ld-linux.so.2 --version &>/dev/null; then
  wrapper run32 exec
  exit
fi

echo "This kernel runs no 32-bit programs; using qemu-i386 from bookworm-backports" >&2
fetch_qemu
gcc -m32 -O2 -Wall -Werror -shared -fPIC -DTOOLS="\"$tools\"" "$here/wine_shim.c" -o "$tools/wine_shim.so"
qemu="exec '$tools/qemu-i386'"
wrapper wine "WINELOADERNOEXEC=1 $qemu -E 'LD_PRELOAD=$tools/wine_shim.so' /usr/lib/wine/wine"
wrapper wineserver "$qemu /usr/lib/wine/wineserver32 -p0"
# LeakSanitizer needs ptrace, which QEMU lacks; the tests count the drivers' allocations as well.
wrapper run32 "ASAN_OPTIONS=\"detect_leaks=0:\$ASAN_OPTIONS\" $qemu"
