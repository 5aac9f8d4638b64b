# Sourced by the package tests after checks.sh, with the Windows build folder: the version and
# names packaging/windows/pack.sh used, the MSI it made ($msi) and the files it packed ($stage).
# Without the MSI the test fails at once.
build=$(cd "$1" && pwd)
. "$build/windows-package.env"
msi=$build/alarm-decoder-$version-x64.msi
stage=$build/package/stage
if [ ! -f "$msi" ]; then
    echo "no $msi: packaging/windows/pack.sh makes it (script/windows runs it)"
    check "the MSI is there" yes no
    finish
fi
