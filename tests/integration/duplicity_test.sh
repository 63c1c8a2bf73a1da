#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# duplicity's par2+file:// backend with vorlan-cli as its par2: a full
# backup uploads parity files for every volume (par2 c -r10 -n1 -q -q FILE,
# one operand), a byte flipped in the backup volume is repaired on restore
# (par2 r), and the restored tree matches the one backed up.
# Usage: duplicity_test.sh PATH-OF-vorlan-cli
source "$(dirname "$0")/lib.sh"

command -v duplicity >/dev/null || skip "duplicity is not installed"
python3 -c 'import pexpect' 2>/dev/null || skip "python3-pexpect (duplicity's par2 backend) is not installed"

cd "$work"
make_tree tree
duplicity full --no-encryption --archive-dir "$work/cache" tree "par2+file://$work/target" > full.log 2>&1 ||
  { cat full.log; fail "duplicity full"; }

volume=$(ls target/duplicity-full.*.vol1.difftar.gz)
[ -f "$volume.par2" ] || { ls target; fail "no parity files for $volume"; }
expect_ours target/*.par2

cp "$volume" volume.orig
flip_byte "$volume" 1000
cmp -s "$volume" volume.orig && fail "the byte was not flipped"

duplicity restore --no-encryption --archive-dir "$work/cache" "par2+file://$work/target" restored > restore.log 2>&1 ||
  { cat restore.log; fail "duplicity restore"; }
grep -q "Repair successful" restore.log || { cat restore.log; fail "duplicity did not repair the volume"; }
diff -r tree restored || fail "the restored tree differs"
echo "duplicity: backup, parity for every volume, a damaged volume repaired on restore"
