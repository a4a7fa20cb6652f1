#!/usr/bin/env bash
# Builds the Debian package of a source tree as a maintainer would (dpkg-buildpackage, from a
# copy of the tree's files with nothing built in it) and checks it:
#   - the desktop entry (desktop-file-validate) and the AppStream metainfo (appstreamcli,
#     pedantic, no network), as installed: alone and together with the icons and the entry
#     they name; both print nothing; the metainfo's release is the change log's;
#   - the package holds exactly the program, its entry, its icons, the metainfo, the manual
#     page, the change log and the copyright, and nothing else (no test file);
#   - its control data: name, maintainer, homepage, and dependencies found from the program's
#     libraries;
#   - lintian (pedantic, every tag shown) finds no error and no warning, and none of its
#     hardening tags; hardening-check finds every protection in the program that Debian 12
#     can give (see below).
# The built copy is packed once more and must give the same bytes.
# Usage: check_package.sh SOURCE_DIR OUTPUT_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

fail() { echo "FAIL: $*"; exit 1; }

for tool in git dpkg-buildpackage dpkg-parsechangelog dpkg-deb file desktop-file-validate appstreamcli lintian hardening-check; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

# The tree's files as a clone would hold them, with the changes not yet committed: what git
# tracks or would track, without build folders and other ignored files. dpkg-buildpackage
# writes the packages beside the tree, into $out.
tree=$out/vesplin
mkdir "$tree"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard \
  | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done \
  | tar --null -T - -cf -) | tar -xf - -C "$tree"

# build_package N [OPTION...]: dpkg-buildpackage with its log in build<N>.log.
build_package() {
  local n=$1
  shift
  (cd "$tree" && dpkg-buildpackage -us -uc -b -J"$(nproc)" "$@") >"$out/build$n.log" 2>&1 \
    || { tail -n 60 "$out/build$n.log"; fail "dpkg-buildpackage (log: $out/build$n.log)"; }
}
build_package 1
debs=("$out"/vesplin_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single vesplin_*.deb in $out: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Files and links (directories aside), sorted.
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
expected=$(sort <<'LIST'
usr/bin/vesplin
usr/share/applications/org.vesplin.vesplin.desktop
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
usr/share/metainfo/org.vesplin.vesplin.metainfo.xml
LIST
)
if [ "$listed" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$listed") | sed 's/^</  missing:/; s/^>/  unexpected:/'
  fail "the package's files differ from the expected list"
fi
echo "ok  : file list ($(wc -l <<<"$listed") files)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vesplin ] || fail "package name $(field Package)"
[ "$(field Maintainer)" = "Vesplin developers <developers@vesplin.org>" ] \
  || fail "maintainer $(field Maintainer)"
[ "$(field Homepage)" = "https://vesplin.org/" ] || fail "homepage $(field Homepage)"
depends=$(field Depends)
for needed in libc6 libqt6widgets6 libqt6gui6 libjpeg62-turbo qt6-qpa-plugins fonts-liberation2; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
echo "ok  : control (Depends: $depends)"

root=$out/root
dpkg-deb -x "$deb" "$root"
file "$root/usr/bin/vesplin" | grep -q "ELF 64-bit.*executable" || fail "usr/bin/vesplin is no program"

entry=$root/usr/share/applications/org.vesplin.vesplin.desktop
metainfo=$root/usr/share/metainfo/org.vesplin.vesplin.metainfo.xml
# Both validators print only what they find wrong, notes and warnings included (appstreamcli
# in its YAML form, which has no line for a pass).
said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $said"
[ -z "$said" ] || fail "desktop-file-validate: $said"
# The program takes no file from its command line: no file types to open with it.
! grep -q '^MimeType=' "$entry" || fail "the desktop entry declares file types"
! grep -q '<mimetypes>' "$metainfo" || fail "the metainfo declares file types"
grep -qx 'Exec=vesplin' "$entry" || fail "the desktop entry does not start vesplin"
appstream_quiet() {
  local said
  said=$(appstreamcli "$@" --pedantic --no-net --format=yaml 2>&1) || fail "appstreamcli $1: $said"
  [ -z "$said" ] || fail "appstreamcli $1: $said"
}
appstream_quiet validate "$metainfo"
appstream_quiet validate-tree "$root"
# The metainfo's newest release is the change log's newest entry, version and day.
version=$(cd "$tree" && dpkg-parsechangelog -S Version)
day=$(date -u -d "$(cd "$tree" && dpkg-parsechangelog -S Date)" +%Y-%m-%d)
release=$(grep -o '<release [^>]*>' "$metainfo" | head -n 1)
[ "$release" = "<release version=\"${version%-*}\" date=\"$day\"/>" ] \
  || fail "the metainfo's newest release ($release) is not the change log's (${version%-*}, $day)"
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

# Packed again, the same build gives the same bytes: dpkg-buildpackage takes every date from the
# change log (SOURCE_DATE_EPOCH). Everything but the compiling runs again: debhelper's record of
# what it did is removed, the built program is kept (-nc).
mkdir "$out/first"
mv "$out"/*.deb "$out/first/"
(cd "$tree/debian" && rm -rf vesplin vesplin-dbgsym .debhelper tmp debhelper-build-stamp files \
  ./*.debhelper.log ./*.substvars)
build_package 2 -nc
for first in "$out"/first/*.deb; do
  cmp "$first" "$out/$(basename "$first")" || fail "a second build of $(basename "$first") differs"
done
echo "ok  : a second build gives the same bytes"
