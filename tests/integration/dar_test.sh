#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# dar with vorlan-cli as its par2: the par2 hooks dar ships (dar_par.dcf:
# par2 c -r2 -n1 SLICE after each slice, par2 v SLICE and par2 r SLICE
# when testing) protect and repair a sliced archive, and an extract gives
# back the tree; dar_backup's hook (par2create -r10 BASE.N.par2 SLICE) and
# par2verify / par2repair on its sets too.
# Usage: dar_test.sh PATH-OF-vorlan-cli
source "$(dirname "$0")/lib.sh"

command -v dar >/dev/null || skip "dar is not installed"
examples=/usr/share/doc/dar/examples
[ -f "$examples/dar_par.dcf" ] && [ -x "$examples/dar_par_create.duc" ] && [ -x "$examples/dar_par_test.duc" ] ||
  skip "dar's par2 hooks are not in $examples"

cd "$work"
make_tree tree
mkdir archive
dar -Q -c archive/backup -R tree -s 100k -B "$examples/dar_par.dcf" > dar.log 2>&1 || { cat dar.log; fail "dar -c"; }
[ -f archive/backup.2.dar.par2 ] || { ls archive; fail "no recovery files for slice 2"; }
expect_ours archive/*.par2
dar -Q -t archive/backup -B "$examples/dar_par.dcf" > dar.log 2>&1 || { cat dar.log; fail "dar -t"; }

cp archive/backup.2.dar slice.orig
flip_byte archive/backup.2.dar 5000
cp archive/backup.2.dar slice.damaged
dar -Q -t archive/backup -B "$examples/dar_par.dcf" > dar.log 2>&1 || { cat dar.log; fail "dar -t of a damaged slice"; }
cmp archive/backup.2.dar slice.orig || { cat dar.log; fail "the slice was not repaired to its bytes"; }
cmp archive/backup.2.dar.1 slice.damaged || fail "the damaged slice was not kept as .1"
mkdir extracted
dar -Q -x archive/backup -R extracted > dar.log 2>&1 || { cat dar.log; fail "dar -x"; }
diff -r tree extracted || fail "the extracted tree differs"

# dar_backup's hook: par2create with the set's name, then par2verify and
# par2repair as its users run them.
mkdir backup
dar -Q -c backup/home -R tree -s 100k -E "par2create -r10 %p/%b.%N.par2 %p/%b.%N.%e" > dar.log 2>&1 ||
  { cat dar.log; fail "dar -c with par2create"; }
[ -f backup/home.1.par2 ] || { ls backup; fail "par2create wrote no backup/home.1.par2"; }
expect_ours backup/*.par2
par2verify backup/home.1.par2 > verify.log 2>&1 || { cat verify.log; fail "par2verify of an intact slice"; }
cp backup/home.1.dar slice.orig
flip_byte backup/home.1.dar 7000
status=0
par2verify backup/home.1.par2 > verify.log 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat verify.log; fail "par2verify exited $status, not 1 (repair possible)"; }
par2repair backup/home.1.par2 > repair.log 2>&1 || { cat repair.log; fail "par2repair"; }
cmp backup/home.1.dar slice.orig || fail "par2repair did not give the slice back"
dar -Q -t backup/home > dar.log 2>&1 || { cat dar.log; fail "dar -t after par2repair"; }
echo "dar: dar_par.dcf create, test, a damaged slice repaired, extract; dar_backup's par2create hook"
