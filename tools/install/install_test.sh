#!/bin/bash
# The installation into a private folder (DESTDIR) under a prefix other than the configure step's, made
# with umask 077: every folder and file open to every user but the shared folders, the links, the program
# folder, the DEFTEMPLATE files, the desktop entries (desktop-file-validate, naming the install's prefix)
# and the icons, the privileged program with its polkit files and nothing else outside the prefix but the
# shared folders; as root, the groups and shared folders, and the privileged program started
# as pkexec does, with allowed and refused requests; then the installed TraceScope started through its link
# on an X server of its own, by the user who made the installation and so may write the prefix (as root or
# the owner of a prefix of one's own), and, where users can be switched, by a user who cannot write it: each
# time (for the installer after the README's first use, in which the installed catalogue tool gives the user
# a catalogue and a storage medium) the program starts, keeps its settings in that user's data folder,
# leaves the prefix untouched and ends with status 0 when its main window is closed; the installed LivePlot
# likewise by the user who cannot write it (its window found mapped, its profile in that user's data folder).
#   install_test.sh BUILD_DIR CONFIGURED_PREFIX
set -u
build=$1
prefix=/opt/qm
[ "$2" = "$prefix" ] && prefix=/opt/qm-installed
work=$(mktemp -d "${TMPDIR:-/tmp}/install-test.XXXXXX")
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  "$@" >/dev/null 2>&1 || fail "$what"
}

root=$work/root
# Installed with the strictest umask an administrator may have: the installation gives its own rights.
(umask 077 && DESTDIR=$root cmake --install "$build" --prefix "$prefix") >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  echo "FAILED: cmake --install"
  exit 1
}
top=$root$prefix
folder=$top/lib/quilmara
closed=$(find "$root" -not -type l \( -type d -not -perm -o+rx -o -type f -not -perm -o+r \) -print |
         grep -v -e '/var/lib/quilmara/global$' -e '/var/lib/quilmara/calibration$' -e '/etc/quilmara/CatalogueLogins$')
check "every folder and file installed is open to every user (but the shared folders and settings): ${closed:-none}" \
  test -z "$closed"

# installed_libraries PROGRAM LIBRARY: the program file finds every library it needs through its run path,
# LIBRARY among them in the program folder's lib/ (a started link resolves to the file; ldd would not).
installed_libraries() {
  local missing found
  missing=$(ldd "$1" | grep "not found")
  [ -z "$missing" ] || fail "$1 misses libraries: $missing"
  found=$(ldd "$1" | awk -v name="$2" '$1 == name { print $3 }')
  [ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$folder/lib/$2")" ] ||
    fail "$1 does not take the installed libraries ($found)"
}

# The programs, their links and the libraries they find through their run path "$ORIGIN/../lib".
for program in TraceScope Glancer LivePlot Skimview; do
  check "bin/$program is a link" test -L "$top/bin/$program"
  [ "$(readlink "$top/bin/$program")" = "../lib/quilmara/bin/$program" ] || fail "bin/$program points elsewhere"
  check "lib/quilmara/bin/$program runs" test -x "$folder/bin/$program"
  installed_libraries "$folder/bin/$program" libbedrock.so
done
check "quilmara-note" test -x "$folder/bin/quilmara-note"
check "the catalogue tool" test -x "$folder/bin/catalogue"
installed_libraries "$folder/bin/catalogue" libarchivist.so
for file in libbedrock.so libplatform_base.so libworkbench.so libimplode.so qv.dll coherenc "Korvanta Orvelle" DvControl/MPEG4LoadEnc.bat; do
  check "lib/quilmara/lib/$file" test -e "$folder/lib/$file"
done
# The review program starts the trend programs from its program folder, the libraries' folder.
for program in LivePlot Skimview; do
  [ "$(readlink "$folder/lib/$program")" = "../bin/$program" ] || fail "lib/quilmara/lib/$program is no link to ../bin/$program"
  check "lib/quilmara/lib/$program leads to the program" test -x "$folder/lib/$program"
done
check "the calibration folder is the computer's" test "$(readlink "$folder/lib/calibration")" = /var/lib/quilmara/calibration

# Every default template of the build, and nothing of a user's TEMPLATE folder.
expected=$(cd "$build/lib/DEFTEMPLATE" && find . -type f | sort)
installed=$(cd "$folder/lib/DEFTEMPLATE" 2>/dev/null && find . -type f | sort)
[ -n "$expected" ] && [ "$expected" = "$installed" ] || fail "DEFTEMPLATE differs: '$installed' instead of '$expected'"
check "no TEMPLATE folder is installed" test ! -e "$folder/lib/TEMPLATE"

# The desktop entries and the icons, named like the entries. The review programs take a recording from the
# desktop; the trend programs take none (a recording reaches LivePlot only inside a switch), and Skimview,
# which only Glancer starts, has no menu entry.
for program in TraceScope Glancer LivePlot Skimview; do
  entry=$top/share/applications/org.quilmara.$program.desktop
  check "$entry" test -f "$entry"
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
  case $program in
    TraceScope | Glancer) exec_line="Exec=$prefix/bin/$program %f" hidden= ;;
    LivePlot) exec_line="Exec=$prefix/bin/$program" hidden= ;;
    Skimview) exec_line="Exec=$prefix/bin/$program" hidden=1 ;;
  esac
  grep -qx "$exec_line" "$entry" || fail "$entry does not start $prefix/bin/$program as '$exec_line'"
  if [ -n "$hidden" ]; then
    grep -qx "NoDisplay=true" "$entry" || fail "$entry is offered in the menu"
  else
    grep -q "^NoDisplay" "$entry" && fail "$entry is hidden from the menu"
  fi
  grep -qx "Icon=org.quilmara.$program" "$entry" || fail "$entry names another icon"
  grep -qx "StartupWMClass=$program" "$entry" || fail "$entry names another window class"
  grep -q "^MimeType" "$entry" && fail "$entry registers file types"
  check "scalable icon of $program" grep -q "<svg" "$top/share/icons/hicolor/scalable/apps/org.quilmara.$program.svg"
  head -c 24 "$top/share/icons/hicolor/48x48/apps/org.quilmara.$program.png" | od -An -tx1 | tr -d ' \n' |
    grep -q "^89504e470d0a1a0a0000000d4948445200000030" || fail "48-pixel icon of $program"
done

# Nothing lies outside the prefix but the computer's shared folders.
outside=$(cd "$root" && find . \( -path ".$prefix" -o -path ./var/lib/quilmara -o -path ./etc/quilmara/CatalogueLogins \) \
           -prune -o ! -type d -print)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

# The computer's catalogue login setting, which the program holds no default of: the server login's password,
# for the suite's users alone.
logins=$root/etc/quilmara/CatalogueLogins
grep -qx "ServerLogin=.\{20\}" "$logins" || fail "$logins gives no server login password"
mode=$(stat -c %a "$logins")
[ "$mode" = 640 ] || [ "$mode" = 600 ] || fail "$logins has mode $mode, not 640 or 600"
# Installed again, a site's own password stays.
printf '[Logins]\nServerLogin=Eigenes-Kennwort-81\n' > "$logins"
"$(dirname "$0")/shared-folders.sh" "$root" >/dev/null 2>&1 || fail "shared-folders.sh over an installation"
grep -qx "ServerLogin=Eigenes-Kennwort-81" "$logins" || fail "installing again replaced the site's server login"
[ "$(stat -c %a "$logins")" = "$mode" ] || fail "installing again changed the mode of $logins"

# The privileged program, which finds its libraries in the program folder, and its polkit action, which names
# it where it is installed, and rule.
admin=$top/libexec/quilmara/quilmara-admin
check "libexec/quilmara/quilmara-admin" test -x "$admin"
installed_libraries "$admin" libplatform_base.so
grep -qF "<annotate key=\"org.freedesktop.policykit.exec.path\">$prefix/libexec/quilmara/quilmara-admin</annotate>" \
  "$top/share/polkit-1/actions/org.quilmara.administration.policy" || fail "the polkit action names another program"
grep -qF 'subject.isInGroup("quilmara-admin")' "$top/share/polkit-1/rules.d/50-quilmara-administration.rules" ||
  fail "the polkit rule names another group"

# The computer's groups, and its shared folders as the groups' alone (made under DESTDIR).
if [ "$(id -u)" = 0 ]; then
  for group in quilmara quilmara-admin quilmara-recorders; do
    check "the group $group" getent group "$group"
  done
  for entry in global:quilmara calibration:quilmara-recorders; do
    shared=$root/var/lib/quilmara/${entry%%:*}
    [ "$(stat -c '%U %G %a' "$shared" 2>/dev/null)" = "root ${entry#*:} 2770" ] ||
      fail "$shared is $(stat -c '%U %G %a' "$shared" 2>&1), not root's and ${entry#*:}'s with mode 2770"
  done
  [ "$(stat -c '%U %G %a' "$logins")" = "root quilmara 640" ] ||
    fail "$logins is $(stat -c '%U %G %a' "$logins"), not root's and quilmara's with mode 640"
fi

# The privileged program as pkexec starts it: as root, in a clean environment, in the root folder, with the
# asking user in PKEXEC_UID. It writes into the system's autostart folder; where the test may make a mount
# namespace of its own, a private folder is mounted there for it, else the entry's name is the test's own and
# the entry goes at the end.
if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1; then
  echo "SKIPPED: the privileged program runs as root (and asks for nobody)"
else
  autostart=/etc/xdg/autostart
  private=
  if unshare --mount true 2>/dev/null && mkdir -p "$autostart"; then
    private=$work/autostart
    mkdir "$private"
  fi
  as_pkexec() {
    local clean=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root USER=root LOGNAME=root SHELL=/bin/sh
                 PKEXEC_UID="$(id -u nobody)" "$admin")
    if [ -n "$private" ]; then
      (cd / && unshare --mount sh -c 'mount --make-rprivate / && mount --bind "$0" /etc/xdg/autostart && exec "$@"' \
         "$private" "${clean[@]}" "$@")
    else
      (cd / && "${clean[@]}" "$@")
    fi
  }
  entries=${private:-$autostart}
  name=INSTALLTEST$$
  entry=$entries/quilmara-run-$name.desktop
  [ -z "$private" ] && trap 'rm -f "$entry"; cleanup' EXIT
  # What another user would plant: his own link to the installed program, and his own copy of it.
  home=$work/home
  mkdir "$home"
  ln -s "$folder/bin/TraceScope" "$home/link"
  printf '#!/bin/sh\nid\n' >"$home/TraceScope"
  chmod 755 "$home/TraceScope"
  chown -h nobody "$home" "$home/link" "$home/TraceScope"
  for refused in "$home/link" "$home/TraceScope" "/usr/bin/sh -c id" "$top/bin/TraceScope /Register" \
                 "$folder/bin/quilmara-note"; do
    as_pkexec run-set "$name" "$refused"
    status=$?
    [ "$status" = 87 ] || fail "run-set of '$refused' ended with $status, not refused (87)"
    [ ! -e "$entry" ] || fail "run-set of '$refused' wrote $entry"
  done
  as_pkexec autologon 0 root
  status=$?
  [ "$status" = 87 ] || fail "autologon 0 root ended with $status, not refused (87)"
  # The installed program by its link on the path: the entry starts the resolved file.
  as_pkexec run-set "$name" "\"$top/bin/TraceScope\" /srv/eeg/A_1.SIG"
  status=$?
  [ "$status" = 0 ] || fail "run-set of the installed TraceScope ended with $status"
  grep -qxF "Exec=\"$folder/bin/TraceScope\" \"/srv/eeg/A_1.SIG\"" "$entry" 2>/dev/null ||
    fail "the entry does not start the resolved program: $(cat "$entry" 2>&1)"
  as_pkexec run-delete "$name"
  status=$?
  [ "$status" = 0 ] && [ ! -e "$entry" ] || fail "run-delete ended with $status"
fi

# A person starts the installed program from the link, with a home of their own (the command prefix runs a
# command as that person; none for the one running the test). It starts, shows its main window, ends with
# status 0 when that is closed, and keeps its settings in the person's data folder, the prefix untouched.
# await_end PID: waits up to 30 s for the program's end (another process: there is no event of this script
# to wait for) and leaves its status in `status`, 124 (and ends it) when it did not end.
await_end() {
  status=124
  for _ in $(seq 300); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      status=$?
      break
    fi
    sleep 0.1
  done
  [ "$status" = 124 ] && kill "$1" 2>/dev/null
}
# The environment of a person with the home (set_person_env HOME), in the array person_env.
set_person_env() {
  person_env=(PATH=/usr/bin:/bin HOME="$1" DISPLAY=":$display" LC_ALL=de_DE.UTF-8 XDG_DATA_HOME="$1/data"
              XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/run" QUILMARA_MACHINE_DIR="$1/machine" TMPDIR="$1/tmp")
}
start_as() {  # start_as WHO HOME COMMAND-PREFIX...
  local who=$1 home=$2
  shift 2
  local person_env
  set_person_env "$home"
  local as=("$@" env -i "${person_env[@]}")
  # With first_use set, the README's first use before: drive F: as a folder of the person's, the embedded
  # catalogue and a storage medium of it on F:, by the installed catalogue tool.
  local step
  for step in ${first_use:+"drive F $home/media" "create (local) quilmara" "medium (local) quilmara F Studien"}; do
    # shellcheck disable=SC2086
    "${as[@]}" "$folder/bin/catalogue" $step >>"$work/catalogue-$who.log" 2>&1 ||
      { cat "$work/catalogue-$who.log"; fail "$who: catalogue $step"; }
  done
  "${as[@]}" "$top/bin/TraceScope" >"$work/program-$who.log" 2>&1 &
  local program=$!
  "${as[@]}" "$folder/bin/install_closewindow" TraceScope 30 || fail "$who: no TraceScope window to close"
  local status
  await_end "$program"
  [ "$status" = 0 ] || { cat "$work/program-$who.log"; fail "$who: TraceScope ended with status $status"; }
  local user_templates=$home/data/Quilmara/TEMPLATE
  for file in $expected; do
    check "$who: the user's TEMPLATE folder holds $file" test -f "$user_templates/$file"
  done
  check "$who: the settings are kept in the user's data folder" test -f "$user_templates/TraceScope.ini"
  if [ -n "${first_use:-}" ]; then
    check "$who: the catalogue lies in the user's data folder" test -f "$home/data/Quilmara/Catalogue/quilmara.db"
    check "$who: the programs open the catalogue made" grep -q 'DbConnectStr=(local)\$quilmara' "$user_templates/KvDBase.Ini"
    check "$who: the medium carries its volume file" grep -q 'Volume Name=Studien' "$home/media/ZoroVoz/Volume.Inf"
    check "$who: the medium is the user's storage device" grep -q '^1=F:' "$user_templates/Storage.Ini"
  fi
  check "$who: the prefix stays untouched" test ! -e "$folder/lib/TEMPLATE"
}
# The installed trend program, started through its link in the prefix's bin/ in the plain start: its main
# window (titled like the program) is mapped, it keeps its profile in the person's data folder and ends with
# status 0 when the window is closed through the windows of other processes.
start_liveplot_as() {  # start_liveplot_as WHO HOME COMMAND-PREFIX...
  local who=$1 home=$2
  shift 2
  local person_env
  set_person_env "$home"
  local as=("$@" env -i "${person_env[@]}")
  "${as[@]}" "$top/bin/LivePlot" >"$work/liveplot-$who.log" 2>&1 &
  local program=$! mapped=
  # The window of another process appears by itself: there is no event of this script to wait for.
  for _ in $(seq 300); do
    local id
    id=$(xwininfo -display ":$display" -root -tree 2>/dev/null | awk '/ "LivePlot": / { print $1; exit }')
    if [ -n "$id" ] && xwininfo -display ":$display" -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
      mapped=1
      break
    fi
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$mapped" ] || fail "$who: no mapped LivePlot window"
  "${as[@]}" "$folder/bin/install_closewindow" LivePlot 30 || fail "$who: no LivePlot window to close"
  local status
  await_end "$program"
  [ "$status" = 0 ] || { cat "$work/liveplot-$who.log"; fail "$who: LivePlot ended with status $status"; }
  check "$who: LivePlot keeps its profile in the user's data folder" \
    grep -q "Application Window" "$home/data/Quilmara/TEMPLATE/LivePlot.ini"
  check "$who: the prefix stays untouched by LivePlot" test ! -e "$folder/lib/TEMPLATE"
}
make_home() {  # make_home HOME
  mkdir -p "$1/data" "$1/config" "$1/run" "$1/machine" "$1/tmp" "$1/media"
  chmod 700 "$1/run"
}

person=nobody
if [ ! -x /usr/bin/Xvfb ]; then
  echo "SKIPPED: Xvfb is needed (tools/install-deps.sh installs it)"
else
  cp "$build/bin/install_closewindow" "$folder/bin/"
  # The server takes a display number no other server holds and writes it once it accepts clients. It keeps
  # going when its last client leaves (-noreset): by default it starts afresh then and ends every client it
  # has not yet set up, such as a program connecting while one of the script's xwininfo calls ends.
  /usr/bin/Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 300); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.1; done
  display=$(head -1 "$work/display")
  # The installer's own user, who may write every file of the installation.
  check "the installer may write the program folder" test -w "$folder/lib"
  make_home "$work/installer"
  first_use=1 start_as installer "$work/installer"
  if [ "$(id -u)" != 0 ] || ! command -v runuser >/dev/null || ! id "$person" >/dev/null 2>&1; then
    echo "SKIPPED: the start by another user needs root and runuser"
  else
    chmod 755 "$work"
    make_home "$work/person"
    chown -R "$person" "$work/person"
    start_as "$person" "$work/person" runuser -u "$person" --
    start_liveplot_as "$person" "$work/person" runuser -u "$person" --
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "installation checked"
