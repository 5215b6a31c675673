#!/bin/sh
# Makes the demo promotion media in assets/promo: for each of the maker's demo apps a two-second
# H.264 MP4 (480x270), a 600x200 JPEG banner and a 256x256 JPEG icon. Needs the ffmpeg command line
# (with libx264 and drawtext) and the DejaVu fonts. The outputs are committed; run this only to change them.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/assets/promo"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
mkdir -p "$out"

# file stem | title | background | accent | test pattern of the video
apps='pebble_miner|Pebble Miner|0x3b4a5a|0xf2c14e|testsrc2
lantern_quest|Lantern Quest|0x2d1e3f|0xffb347|mandelbrot
moss_racer|Moss Racer|0x234d2a|0x9be564|testsrc
cloud_farm|Cloud Farm|0x2f6690|0xf7f7f7|rgbtestsrc
tiny_forge|Tiny Forge|0x4a2c2a|0xff6b35|smptebars
ember_pets|Ember Pets|0x5b2333|0xf8c8dc|testsrc2'

quiet="-nostdin -hide_banner -loglevel error -y"
bitexact="-map_metadata -1 -fflags +bitexact -flags:v +bitexact"

echo "$apps" | while IFS='|' read -r stem title background accent pattern; do
  # Video: a moving pattern with the app's name across it.
  ffmpeg $quiet -f lavfi -i "$pattern=size=480x270:rate=15" -t 2 \
    -vf "drawbox=x=0:y=95:w=480:h=80:color=$background@0.85:t=fill,drawtext=fontfile=$font:text='$title':fontsize=40:fontcolor=$accent:x=(w-text_w)/2:y=115" \
    -c:v libx264 -preset veryslow -crf 36 -pix_fmt yuv420p -movflags +faststart $bitexact "$out/$stem.mp4"

  # Banner: the name on a band of the app's colours.
  ffmpeg $quiet -f lavfi -i "color=c=$background:size=600x200" -frames:v 1 \
    -vf "drawbox=x=0:y=150:w=600:h=50:color=$accent:t=fill,drawtext=fontfile=$font:text='$title':fontsize=56:fontcolor=$accent:x=(w-text_w)/2:y=50" \
    -q:v 6 $bitexact "$out/${stem}_banner.jpg"

  # Icon: the app's initials in a ring.
  initials=$(echo "$title" | awk '{ printf "%s%s", substr($1,1,1), substr($2,1,1) }')
  ffmpeg $quiet -f lavfi -i "color=c=$background:size=256x256" -frames:v 1 \
    -vf "drawbox=x=16:y=16:w=224:h=224:color=$accent:t=12,drawtext=fontfile=$font:text='$initials':fontsize=110:fontcolor=$accent:x=(w-text_w)/2:y=(h-text_h)/2" \
    -q:v 6 $bitexact "$out/${stem}_icon.jpg"
done

du -ch "$out"/* | tail -n 1
