# A desktop's panel along the bottom of the screen, as a taskbar is: a dock window that
# reserves its height (_NET_WM_STRUT_PARTIAL) for itself. Usage: wish panel.tcl HEIGHT
set height [lindex $argv 0]
wm attributes . -type dock
set width [winfo screenwidth .]
set top [expr {[winfo screenheight .] - $height}]
. configure -background grey40 -width $width -height $height
wm geometry . ${width}x${height}+0+$top
update
# The window the window manager manages is Tk's wrapper, the parent of the toplevel's own.
regexp {Parent window id: (0x[0-9a-f]+)} [exec xwininfo -children -id [winfo id .]] -> id
exec xprop -id $id -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL \
    "0, 0, 0, $height, 0, 0, 0, 0, 0, 0, 0, [expr {$width - 1}]"
exec xprop -id $id -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0, 0, 0, $height"
