# Sourced by the package tests after checks.sh, with the Windows build folder: the version and
# names packaging/windows/pack.sh used, the MSI it made ($msi), the files it packed ($stage)
# and the custom action it put into the MSI ($actions).
# Without the MSI the test fails at once.
build=$(cd "$1" && pwd)
. "$build/windows-package.env"
msi=$build/alarm-decoder-$version-x64.msi
stage=$build/package/stage
actions=$build/package/msi_actions.dll
if [ ! -f "$msi" ]; then
    echo "no $msi: packaging/windows/pack.sh makes it (script/windows runs it)"
    check "the MSI is there" yes no
    finish
fi
