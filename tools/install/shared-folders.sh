#!/usr/bin/env bash
# The computer's groups and shared folders of the suite, made by the dependency script and by the installation
# (cmake --install, which hands over its DESTDIR). Idempotent: makes what is missing and mends the rights of
# what is there.
#   shared-folders.sh [ROOT]     ROOT (a staged installation's DESTDIR) is put in front of the folders
#   shared-folders.sh --check    exits with 1 when a group is missing or a folder or setting is not as below,
#                                else 0
# Groups, made with groupadd when missing (as root only; the groups are the computer's, also for a staged
# installation):
#   the product's six user groups, under the system's names of the identity service's group table;
#   quilmara         the suite's users, who share the machine-wide names and the catalogue's last object id;
#   quilmara-admin   who may change the start-up entries and the automatic log-on (the polkit rule).
# Folders, each root's (when run as root), its group's, setgid and closed to others (mode 2770), the files in
# it the group's with mode 0660, so that no one outside the group can plant, hold or change anything there:
#   /var/lib/quilmara/global        group quilmara: the lock files of the machine-wide named mutexes and the
#                                   catalogue's last object id;
#   /var/lib/quilmara/calibration   group quilmara-recorders: the calibration files, linked from the installed
#                                   program folder.
# Settings that the suite's users share, each root's (when run as root) and its group's to read alone (mode
# 0640), made from the file of the same name beside this script when missing; one that is there keeps what the
# site wrote into it, only its rights are mended:
#   /etc/quilmara/CatalogueLogins   group quilmara: the catalogue servers' login password ("ServerLogin" in
#                                   [Logins]), which the servers that hold catalogues are prepared with.
set -euo pipefail
# The folders above the shared ones (/var/lib/quilmara) are open to everyone to pass through, whatever the
# caller's umask; the shared ones get their own rights below.
umask 022
root=${1:-}

groups=(quilmara-advanced-users quilmara-recorders quilmara-reviewers quilmara-file-managers
        quilmara-report-writers quilmara-administrators quilmara quilmara-admin)
# FOLDER:GROUP
folders=(/var/lib/quilmara/global:quilmara /var/lib/quilmara/calibration:quilmara-recorders)
# FILE:GROUP
settings=(/etc/quilmara/CatalogueLogins:quilmara)
here=$(cd "$(dirname "$0")" && pwd)

if [ "$root" = --check ]; then
  for group in "${groups[@]}"; do getent group "$group" >/dev/null || exit 1; done
  for entry in "${folders[@]}"; do
    [ ! -L "${entry%%:*}" ] && [ "$(stat -c '%U %G %a' "${entry%%:*}" 2>/dev/null)" = "root ${entry#*:} 2770" ] || exit 1
  done
  for entry in "${settings[@]}"; do
    [ ! -L "${entry%%:*}" ] && [ "$(stat -c '%U %G %a' "${entry%%:*}" 2>/dev/null)" = "root ${entry#*:} 640" ] || exit 1
  done
  exit 0
fi

for group in "${groups[@]}"; do
  if ! getent group "$group" >/dev/null; then
    if [ "$(id -u)" = 0 ]; then
      groupadd "$group"
    else
      echo "shared-folders.sh: the group $group is missing; an administrator makes it (groupadd $group)" >&2
    fi
  fi
done

# give PATH GROUP MODE OWN_MODE: the path root's (when run as root) and the group's with MODE, or, without the
# group (not made yet, or not ours to give), its owner's alone with OWN_MODE; fails, after saying so, when
# the path is another user's that this user may not change.
give() {
  local path=$1 group=$2
  if [ "$(id -u)" = 0 ]; then
    chown root "$path"
  elif [ "$(stat -c %u "$path")" != "$(id -u)" ]; then
    echo "shared-folders.sh: $path is not this user's to change; an administrator runs $0" >&2
    return 1
  fi
  if getent group "$group" >/dev/null && chgrp "$group" "$path" 2>/dev/null; then
    chmod "$3" "$path"
  else
    chmod "$4" "$path"
  fi
}

# shared FOLDER GROUP
shared() {
  local folder=$root$1 group=$2
  if [ -L "$folder" ] || { [ -e "$folder" ] && [ ! -d "$folder" ]; }; then
    echo "shared-folders.sh: $folder is not a folder; it is left alone" >&2
    return 1
  fi
  if ! mkdir -p "$folder" 2>/dev/null; then
    # A person installing into a prefix of his own cannot make the computer's folders: an administrator does.
    echo "shared-folders.sh: $folder cannot be made here; an administrator runs $0" >&2
    [ "$(id -u)" != 0 ]
    return
  fi
  give "$folder" "$group" 2770 0700 || return 0
  # What an older installation left in it (mode 1777 then, so users' files and links): the folder's group's,
  # for the group alone. Each entry is opened without following a link and changed through its descriptor, so
  # that an entry swapped for a link meanwhile changes nothing elsewhere; links and special files stay.
  find "$folder" -mindepth 1 \( -type d -o -type f \) -print0 |
    perl -0 -MFcntl -e '
      my $gid = (stat $ARGV[0])[5];
      shift @ARGV;
      while (my $entry = <STDIN>) {
        chomp $entry;
        sysopen(my $handle, $entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY) or next;
        my @status = stat $handle;
        next unless -f _ || -d _;
        chown -1, $gid, $handle;
        chmod(-d _ ? 02770 : 0660, $handle);
      }' "$folder"
}

for entry in "${folders[@]}"; do
  shared "${entry%%:*}" "${entry#*:}"
done

# setting FILE GROUP
setting() {
  local file=$root$1 group=$2
  if [ -L "$file" ] || { [ -e "$file" ] && [ ! -f "$file" ]; }; then
    echo "shared-folders.sh: $file is not a file; it is left alone" >&2
    return 1
  fi
  if [ ! -e "$file" ]; then
    # Written closed to everyone but its owner first, so that the secret is never open to others.
    if ! mkdir -p "$(dirname "$file")" 2>/dev/null || ! (umask 077 && cp "$here/${1##*/}" "$file") 2>/dev/null; then
      echo "shared-folders.sh: $file cannot be made here; an administrator runs $0" >&2
      [ "$(id -u)" != 0 ]
      return
    fi
  fi
  give "$file" "$group" 0640 0600 || return 0
}

for entry in "${settings[@]}"; do
  setting "${entry%%:*}" "${entry#*:}"
done
