#!/usr/bin/env bash
# Builds the .deb of a configured and built tree and checks it:
#   - the desktop entry (desktop-file-validate) and the AppStream metainfo (appstreamcli, no
#     network), as installed: alone and together with the icons and the entry they name;
#   - the package holds exactly the program, its entry, its icons, the metainfo and the licence,
#     and nothing else (no test file);
#   - its control data: name, maintainer, and dependencies found from the program's libraries;
#   - lintian (pedantic, every tag shown) finds no error and no warning, and none of its
#     hardening tags; hardening-check finds every protection in the program that Debian 12
#     can give (see below).
# Usage: check_package.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

fail() { echo "FAIL: $*"; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps file desktop-file-validate appstreamcli lintian hardening-check; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log"; fail "cpack"; }
debs=("$out"/vesplin_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single vesplin_*.deb in $out: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Files and links (directories aside), sorted.
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
expected=$(sort <<'LIST'
usr/bin/vesplin
usr/share/applications/vesplin.desktop
usr/share/doc/vesplin/changelog.Debian.gz
usr/share/doc/vesplin/copyright
usr/share/icons/hicolor/16x16/apps/vesplin.png
usr/share/icons/hicolor/22x22/apps/vesplin.png
usr/share/icons/hicolor/24x24/apps/vesplin.png
usr/share/icons/hicolor/32x32/apps/vesplin.png
usr/share/icons/hicolor/48x48/apps/vesplin.png
usr/share/icons/hicolor/64x64/apps/vesplin.png
usr/share/icons/hicolor/128x128/apps/vesplin.png
usr/share/icons/hicolor/256x256/apps/vesplin.png
usr/share/icons/hicolor/scalable/apps/vesplin.svg
usr/share/lintian/overrides/vesplin
usr/share/man/man1/vesplin.1.gz
usr/share/metainfo/org.vesplin.Vesplin.metainfo.xml
LIST
)
if [ "$listed" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$listed") | sed 's/^</  missing:/; s/^>/  unexpected:/'
  fail "the package's files differ from the expected list"
fi
echo "ok  : file list ($(wc -l <<<"$listed") files)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vesplin ] || fail "package name $(field Package)"
[ "$(field Maintainer)" = "Vesplin developers <vesplin@vesplin.invalid>" ] \
  || fail "maintainer $(field Maintainer)"
depends=$(field Depends)
for needed in libc6 libqt6widgets6 libqt6gui6 libjpeg62-turbo qt6-qpa-plugins fonts-liberation2; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
echo "ok  : control (Depends: $depends)"

root=$out/root
dpkg-deb -x "$deb" "$root"
file "$root/usr/bin/vesplin" | grep -q "ELF 64-bit.*executable" || fail "usr/bin/vesplin is no program"

entry=$root/usr/share/applications/vesplin.desktop
metainfo=$root/usr/share/metainfo/org.vesplin.Vesplin.metainfo.xml
desktop-file-validate "$entry" || fail "desktop-file-validate"
# The program takes no file from its command line: no file types to open with it.
! grep -q '^MimeType=' "$entry" || fail "the desktop entry declares file types"
! grep -q '<mimetypes>' "$metainfo" || fail "the metainfo declares file types"
grep -qx 'Exec=vesplin' "$entry" || fail "the desktop entry does not start vesplin"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
echo "ok  : desktop entry and metainfo valid"

# What Debian's maintainers check a package with. lintian warns when run as root; that line is
# not about the package.
lintian_status=0
lintian -I --pedantic --fail-on error,warning "$deb" >"$out/lintian.raw" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$out/lintian.raw" >"$out/lintian.log" || true
cat "$out/lintian.log"
[ "$lintian_status" -eq 0 ] || fail "lintian"
! grep -q 'hardening-' "$out/lintian.log" || fail "lintian finds the program not hardened"
echo "ok  : lintian ($(wc -l <"$out/lintian.log") tags, none an error or a warning)"
# Control-flow protection is compiled in (-fcf-protection), but the linker marks a program as
# protected only when every object in it is, and Debian 12's C start-up objects (Scrt1.o, crti.o,
# crtn.o) are not: no program linked on Debian 12 carries the mark. Forcing it (-z ibt -z shstk)
# would claim it for start-up code without it, so that one check is left out here.
hardening-check --nocfprotection "$root/usr/bin/vesplin" || fail "hardening-check"
echo "ok  : hardening-check"
