# Sourced by the Wine tests: what a picture of the screen shows in a rectangle. Every function
# takes the picture and the rectangle's left, top, width and height in screen pixels. Ink is a
# pixel darker than mid grey (text is black on white or light backgrounds here).

# The rectangle's pixels, one "x y red green blue" line each, x and y on the screen.
rectangle_pixels() { # picture x y w h
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 |
        awk -v X="$2" -v Y="$3" -v W="$4" '{ i = NR - 1; print X + i % W, Y + int(i / W), $1, $2, $3 }'
}

# "x y" of the topmost, then leftmost, pixel of the colour red green blue.
first_pixel() { # picture x y w h red green blue
    rectangle_pixels "$1" "$2" "$3" "$4" "$5" | awk -v R="$6" -v G="$7" -v B="$8" '
        $3 == R && $4 == G && $5 == B && (!n++ || $2 < y || ($2 == y && $1 < x)) { x = $1; y = $2 }
        END { if (n) print x, y }'
}

# How many separate runs of ink one row of w pixels crosses.
ink_runs() { # picture x y w
    rectangle_pixels "$1" "$2" "$3" "$4" 1 | awk '
        { ink = $3 + $4 + $5 < 3 * 170; if (ink && !before) runs++; before = ink }
        END { print runs + 0 }'
}

# How many separate bands of rows hold ink; a band the rectangle's lower edge cuts, or one
# less than half as high as the highest, is not counted.
ink_rows() { # picture x y w h
    rectangle_pixels "$1" "$2" "$3" "$4" "$5" | awk -v Y="$3" -v H="$5" '
        $3 + $4 + $5 < 3 * 170 { ink[$2] = 1 }
        END {
            for (y = Y; y < Y + H; y++) {
                if (ink[y] && !start) start = y
                if (!ink[y] && start) { height[++bands] = y - start; start = 0 }
            }
            for (b = 1; b <= bands; b++) if (height[b] > highest) highest = height[b]
            for (b = 1; b <= bands; b++) if (2 * height[b] >= highest) whole++
            print whole + 0
        }'
}

# How many pixels are not white.
not_white() { # picture x y w h
    rectangle_pixels "$1" "$2" "$3" "$4" "$5" | awk '$3 < 250 || $4 < 250 || $5 < 250 { n++ } END { print n + 0 }'
}

# "inside" when the ink within the band of the colour red green blue in the rectangle keeps at
# least one pixel of the band on every side, otherwise which sides it reaches.
text_in_band() { # picture x y w h red green blue
    rectangle_pixels "$1" "$2" "$3" "$4" "$5" | awk -v R="$6" -v G="$7" -v B="$8" '
        $3 == R && $4 == G && $5 == B {
            if (!bands++) { bl = br = $1; bt = bb = $2 }
            if ($1 < bl) bl = $1; if ($1 > br) br = $1; if ($2 < bt) bt = $2; if ($2 > bb) bb = $2
            next
        }
        $3 + $4 + $5 < 3 * 170 { x[++n] = $1; y[n] = $2 }
        END {
            if (!bands) { print "no band"; exit }
            for (i = 1; i <= n; i++) {
                if (x[i] < bl || x[i] > br || y[i] < bt || y[i] > bb) continue
                if (!inks++) { il = ir = x[i]; it = ib = y[i] }
                if (x[i] < il) il = x[i]; if (x[i] > ir) ir = x[i]
                if (y[i] < it) it = y[i]; if (y[i] > ib) ib = y[i]
            }
            if (!inks) { print "no text"; exit }
            cut = ""
            if (il <= bl) cut = cut " left"
            if (ir >= br) cut = cut " right"
            if (it <= bt) cut = cut " top"
            if (ib >= bb) cut = cut " bottom"
            print cut == "" ? "inside" : "cut at" cut
        }'
}

# "N whole" when all N words (ink parted by gaps of five columns or more) start with a stroke,
# in their first two columns of ink, at least half as high as the word's ink; otherwise how
# many words there are and which of them lack it.
whole_words() { # picture x y w h
    rectangle_pixels "$1" "$2" "$3" "$4" "$5" | awk -v X="$2" -v W="$4" '
        $3 + $4 + $5 < 3 * 170 { ink[$1, $2] = 1; column[$1] = 1
            if (!($1 in top) || $2 < top[$1]) top[$1] = $2
            if (!($1 in bottom) || $2 > bottom[$1]) bottom[$1] = $2 }
        END {
            gap = 5
            for (x = X; x < X + W + gap; x++) {
                if (column[x]) {
                    if (!open) { words++; first[words] = x; open = 1 }
                    last[words] = x; blank = 0
                } else if (open && ++blank >= gap) open = 0
            }
            lacking = ""
            for (w = 1; w <= words; w++) {
                t = 1e9; b = -1
                for (x = first[w]; x <= last[w]; x++) if (column[x]) {
                    if (top[x] < t) t = top[x]; if (bottom[x] > b) b = bottom[x] }
                longest = 0; run = 0
                for (y = t; y <= b; y++) {
                    if (ink[first[w], y] || ink[first[w] + 1, y]) { if (++run > longest) longest = run }
                    else run = 0
                }
                if (2 * longest < b - t + 1) lacking = lacking " " w
            }
            print lacking == "" ? words " whole" : words " words, without a stroke:" lacking
        }'
}

# Where Reference appears in the rectangle, found by the first pixel of its colour red green
# blue in both: "D at x,y", D the number of pixels that differ there (0 when it is there
# exactly), or "not there".
find_picture() { # picture reference x y w h red green blue
    local place mark size
    place=$(first_pixel "$1" "$3" "$4" "$5" "$6" "$7" "$8" "$9")
    mark=$(first_pixel "$2" 0 0 "$(identify -format %w "$2")" "$(identify -format %h "$2")" \
        "$7" "$8" "$9")
    if [ -z "$place" ] || [ -z "$mark" ]; then
        echo "not there"
        return
    fi
    read -r px py <<<"$place"
    read -r mx my <<<"$mark"
    size=$(identify -format %wx%h "$2")
    # The reference's transparent corners show the window's background, its top left pixel;
    # the first pixel of the colour may be off by one where the edge is blended.
    local shown background best="" dx dy differ
    shown=$(mktemp --suffix=.png)
    for dy in 0 -1 1; do
        for dx in 0 -1 1; do
            convert "$1" -crop "$size+$((px - mx + dx))+$((py - my + dy))" +repage "$shown"
            background=$(convert "$shown" -format '%[pixel:p{0,0}]' info:)
            differ=$(convert "$2" -background "$background" -flatten png:- |
                compare -metric AE -fuzz 2% "$shown" - null: 2>&1)
            if [ -z "$best" ] || [ "${differ%.*}" -lt "${best%% *}" ]; then
                best="${differ%.*} at $((px - mx + dx)),$((py - my + dy))"
            fi
        done
    done
    echo "$best"
    rm -f "$shown"
}
