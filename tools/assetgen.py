#!/usr/bin/env python3
"""Paints Kribble's demo assets and builds the demo add-on archives.

Everything is drawn from code with a fixed seed, so running it again gives the same files:
  assets/Resources/Skins/N.png   player skins (64x32, classic 64x64 and slim 64x64 layouts)
  assets/pictures/*.png          home and page pictures of each mode
  assets/demo/addons/*.mcaddon   one add-on per mode (a behaviour pack and a resource pack)
Only the standard library is used. Run from anywhere: python3 tools/assetgen.py
"""

import hashlib
import io
import json
import os
import random
import struct
import uuid
import zipfile
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
ASSETS = os.path.join(ROOT, "assets")
FIXED_TIME = (2024, 1, 1, 0, 0, 0)
NAMESPACE = uuid.UUID("6f1c2a4e-3b5d-4c7e-9a10-2b3c4d5e6f70")

CLEAR = (0, 0, 0, 0)


# ---- Pictures

class Picture:
    def __init__(self, width, height, fill=CLEAR):
        self.width = width
        self.height = height
        self.pixels = [list(fill) for _ in range(width * height)]

    def set(self, x, y, color):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = list(color if len(color) == 4 else (*color, 255))

    def get(self, x, y):
        return tuple(self.pixels[y * self.width + x])

    def rect(self, x, y, w, h, color):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, color)

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                raw.extend(self.pixels[y * self.width + x])

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def shade(color, amount):
    return tuple(max(0, min(255, int(c * amount))) for c in color[:3])


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def jitter(rng, color, spread=0.08):
    return shade(color, 1.0 + rng.uniform(-spread, spread))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---- Skins

def paint_box(img, rng, u, v, w, h, d, front, side=None, top=None, bottom=None, back=None):
    """Paints one box of the skin layout: top, bottom, then right, front, left and back faces."""
    side = side or shade(front, 0.85)
    top = top or shade(front, 1.1)
    bottom = bottom or shade(front, 0.7)
    back = back or shade(front, 0.8)
    faces = [
        (u + d, v, w, d, top), (u + d + w, v, w, d, bottom),
        (u, v + d, d, h, side), (u + d, v + d, w, h, front),
        (u + d + w, v + d, d, h, side), (u + d + w + d, v + d, w, h, back),
    ]
    for fx, fy, fw, fh, color in faces:
        for y in range(fy, fy + fh):
            for x in range(fx, fx + fw):
                img.set(x, y, jitter(rng, color))


def paint_limb_bands(img, rng, u, v, w, h, d, rows, color):
    """Recolours the lower rows of a limb's four side faces (cuffs, boots)."""
    for x in range(u, u + 2 * (w + d)):
        for y in range(v + d + h - rows, v + d + h):
            img.set(x, y, jitter(rng, color))


def paint_face(img, rng, skin, hair, eyes, mouth, beard=None):
    fx, fy = 8, 8  # the head's front face
    for y in range(fy, fy + 8):
        for x in range(fx, fx + 8):
            img.set(x, y, jitter(rng, skin, 0.04))
    for x in range(fx, fx + 8):
        img.set(x, fy, jitter(rng, hair))
        img.set(x, fy + 1, jitter(rng, hair))
    img.set(fx, fy + 2, hair)
    img.set(fx + 7, fy + 2, hair)
    img.set(fx + 1, fy + 4, (255, 255, 255))
    img.set(fx + 2, fy + 4, eyes)
    img.set(fx + 5, fy + 4, eyes)
    img.set(fx + 6, fy + 4, (255, 255, 255))
    img.set(fx + 3, fy + 5, shade(skin, 0.8))
    img.set(fx + 4, fy + 5, shade(skin, 0.8))
    for x in range(fx + 3, fx + 5):
        img.set(x, fy + 6, mouth)
    if beard:
        for x in range(fx + 1, fx + 7):
            img.set(x, fy + 7, jitter(rng, beard))
        img.set(fx + 2, fy + 6, beard)
        img.set(fx + 5, fy + 6, beard)
    # Hair over the top, sides and back of the head.
    for x in range(8, 16):
        for y in range(0, 8):
            img.set(x, y, jitter(rng, hair))
    for x in list(range(0, 8)) + list(range(16, 32)):
        for y in range(8, 11):
            img.set(x, y, jitter(rng, hair))
    for x in range(24, 32):
        for y in range(11, 16):
            img.set(x, y, jitter(rng, hair))


def paint_skin(seed, height, slim, palette):
    rng = random.Random(seed)
    img = Picture(64, height)
    skin, hair, shirt, pants, shoes = (palette[k] for k in ("skin", "hair", "shirt", "pants", "shoes"))
    arm = 3 if slim else 4
    paint_box(img, rng, 0, 0, 8, 8, 8, skin)
    paint_face(img, rng, skin, hair, palette["eyes"], palette.get("mouth", (150, 80, 70)), palette.get("beard"))
    paint_box(img, rng, 16, 16, 8, 12, 4, shirt)
    # A belt and a chest detail on the body's front.
    for x in range(20, 28):
        img.set(x, 29, palette.get("belt", shade(pants, 0.6)))
    for y in range(21, 25):
        img.set(23, y, palette.get("trim", shade(shirt, 1.3)))
        img.set(24, y, palette.get("trim", shade(shirt, 1.3)))
    paint_box(img, rng, 40, 16, arm, 12, 4, shirt)
    paint_limb_bands(img, rng, 40, 16, arm, 12, 4, 4, skin)
    paint_box(img, rng, 0, 16, 4, 12, 4, pants)
    paint_limb_bands(img, rng, 0, 16, 4, 12, 4, 3, shoes)
    if height == 64:
        paint_box(img, rng, 32, 48, arm, 12, 4, shirt)
        paint_limb_bands(img, rng, 32, 48, arm, 12, 4, 4, skin)
        paint_box(img, rng, 16, 48, 4, 12, 4, pants)
        paint_limb_bands(img, rng, 16, 48, 4, 12, 4, 3, shoes)
    probe = img.get(50, 19)[3]
    if height == 64:
        assert (probe == 0) == slim, "the slim probe pixel must tell the layout"
    return img


SKINS = [
    ("Trailblazer", 32, False, dict(skin=(224, 172, 130), hair=(92, 58, 30), eyes=(40, 90, 160), shirt=(46, 125, 70),
                                    pants=(70, 62, 110), shoes=(60, 40, 30))),
    ("Deep Miner", 64, False, dict(skin=(198, 140, 100), hair=(40, 34, 30), eyes=(60, 40, 20), shirt=(150, 110, 40),
                                   pants=(58, 70, 90), shoes=(40, 40, 44), beard=(60, 44, 30), trim=(230, 200, 60))),
    ("Swift Archer", 64, True, dict(skin=(240, 200, 170), hair=(200, 90, 40), eyes=(50, 140, 70), shirt=(70, 110, 50),
                                    pants=(110, 80, 50), shoes=(70, 50, 30), trim=(200, 180, 120))),
    ("Camp Cook", 64, False, dict(skin=(170, 110, 80), hair=(20, 20, 24), eyes=(30, 30, 30), shirt=(235, 235, 235),
                                  pants=(50, 50, 60), shoes=(30, 30, 30), trim=(200, 60, 60))),
    ("Star Mage", 64, True, dict(skin=(230, 190, 160), hair=(220, 220, 240), eyes=(120, 60, 200), shirt=(70, 50, 140),
                                 pants=(50, 40, 100), shoes=(200, 170, 60), trim=(250, 220, 90))),
    ("Iron Warden", 32, False, dict(skin=(210, 160, 120), hair=(120, 120, 128), eyes=(30, 60, 120), shirt=(150, 155, 165),
                                    pants=(110, 115, 125), shoes=(70, 72, 80), belt=(120, 70, 30), trim=(200, 40, 40))),
]


# ---- Illustrations

MODES = [
    dict(id="forest_friends", name="Forest Friends", sky=((120, 190, 240), (200, 235, 255)), ground=(80, 150, 60),
         dirt=(120, 85, 55), accent=(40, 100, 40), sun=(255, 230, 120), creature=(200, 120, 60), prop="tree"),
    dict(id="desert_nomads", name="Desert Nomads", sky=((240, 170, 90), (255, 225, 170)), ground=(225, 200, 130),
         dirt=(200, 160, 100), accent=(70, 140, 70), sun=(255, 245, 200), creature=(170, 110, 70), prop="cactus"),
    dict(id="frost_guardians", name="Frost Guardians", sky=((40, 60, 120), (120, 160, 210)), ground=(235, 240, 250),
         dirt=(130, 150, 180), accent=(150, 210, 240), sun=(240, 240, 255), creature=(180, 200, 230), prop="spike"),
]

W, H, BLOCK = 480, 270, 10


def sky(img, top, bottom):
    for y in range(img.height):
        color = mix(top, bottom, y / (img.height - 1))
        for x in range(img.width):
            img.set(x, y, color)


def terrain(img, rng, mode, base, roughness):
    heights = []
    level = base
    for column in range(img.width // BLOCK + 1):
        level = max(base - roughness, min(base + roughness, level + rng.choice((-1, 0, 0, 1))))
        heights.append(level)
    for column, level in enumerate(heights):
        top = img.height - level * BLOCK
        for y in range(top, img.height):
            depth = (y - top) // BLOCK
            color = mode["ground"] if depth == 0 else mode["dirt"]
            block_shade = 1.0 - 0.04 * ((column + depth) % 2)
            for x in range(column * BLOCK, column * BLOCK + BLOCK):
                img.set(x, y, jitter(rng, shade(color, block_shade), 0.05))
    return heights


def blocky_sun(img, cx, cy, r, color):
    for y in range(cy - r, cy + r + 1, 5):
        for x in range(cx - r, cx + r + 1, 5):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                img.rect(x, y, 5, 5, color)


def cloud(img, rng, x, y):
    for i in range(rng.randint(3, 5)):
        img.rect(x + i * 14, y - rng.randint(0, 2) * 8, 24, 14, (255, 255, 255))


def prop(img, rng, mode, x, ground_top):
    kind = mode["prop"]
    if kind == "tree":
        img.rect(x + 10, ground_top - 50, 10, 50, (110, 75, 45))
        for i in range(3):
            img.rect(x - 5 + i * 5, ground_top - 90 + i * 12, 40 - i * 10, 20, jitter(rng, mode["accent"]))
        img.rect(x - 10, ground_top - 70, 50, 25, jitter(rng, shade(mode["accent"], 1.2)))
    elif kind == "cactus":
        img.rect(x + 10, ground_top - 60, 12, 60, mode["accent"])
        img.rect(x, ground_top - 45, 10, 8, mode["accent"])
        img.rect(x, ground_top - 55, 6, 12, mode["accent"])
        img.rect(x + 22, ground_top - 35, 10, 8, mode["accent"])
        img.rect(x + 26, ground_top - 45, 6, 12, mode["accent"])
    else:
        for i in range(6):
            img.rect(x + i * 3, ground_top - 20 - i * 12, 30 - i * 6, 12, jitter(rng, mode["accent"]))


def creature(img, rng, mode, x, ground_top, scale):
    body = mode["creature"]
    s = scale
    img.rect(x, ground_top - 14 * s, 24 * s, 10 * s, body)                  # body
    img.rect(x + 18 * s, ground_top - 22 * s, 10 * s, 10 * s, shade(body, 1.1))  # head
    img.rect(x + 24 * s, ground_top - 19 * s, 2 * s, 2 * s, (20, 20, 20))   # eye
    for lx in (1, 6, 14, 19):
        img.rect(x + lx * s, ground_top - 4 * s, 3 * s, 4 * s, shade(body, 0.7))  # legs
    img.rect(x - 4 * s, ground_top - 14 * s, 4 * s, 3 * s, shade(body, 0.8))   # tail


def scene_picture(mode, seed, variant):
    rng = random.Random(seed)
    img = Picture(W, H)
    top, bottom = mode["sky"]
    if variant == "night":
        top, bottom = shade(top, 0.35), shade(bottom, 0.5)
    sky(img, top, bottom)
    if variant == "night":
        for _ in range(40):
            img.rect(rng.randrange(W), rng.randrange(H // 2), 2, 2, (255, 255, 230))
        blocky_sun(img, 390, 60, 22, (235, 235, 220))
    else:
        blocky_sun(img, 80, 60, 28, mode["sun"])
        for _ in range(3):
            cloud(img, rng, rng.randrange(40, W - 80), rng.randrange(30, 110))
    heights = terrain(img, rng, mode, 6, 2)
    for _ in range(4):
        column = rng.randrange(2, len(heights) - 4)
        prop(img, rng, mode, column * BLOCK, H - heights[column] * BLOCK)
    if variant in ("home", "close"):
        column = len(heights) // 2
        scale = 3 if variant == "close" else 2
        creature(img, rng, mode, column * BLOCK - 30, H - heights[column] * BLOCK, scale)
    return img


def install_picture(mode, seed):
    """A phone, an arrow and a cube: the add-on travelling into the game."""
    rng = random.Random(seed)
    img = Picture(W, H)
    sky(img, shade(mode["sky"][0], 0.6), shade(mode["sky"][1], 0.7))
    img.rect(60, 40, 110, 190, (40, 40, 48))
    img.rect(68, 55, 94, 160, mode["sky"][1])
    img.rect(90, 110, 50, 50, mode["ground"])
    img.rect(90, 140, 50, 20, mode["dirt"])
    for i in range(8):
        img.rect(200 + i * 12, 125, 10, 20, (255, 255, 255))
    for i in range(4):
        img.rect(296 + i * 6, 113 + i * 6, 6, 44 - i * 12, (255, 255, 255))
    for y in range(80, 190):
        for x in range(340, 440):
            face = mode["ground"] if y < 110 else mode["dirt"]
            img.set(x, y, jitter(rng, shade(face, 1.0 if x < 390 else 0.8), 0.05))
    return img


# ---- Add-ons

def manifest(name, description, header_uuid, module_type, module_uuid, dependency_uuid):
    document = {
        "format_version": 2,
        "header": {
            "name": name,
            "description": description,
            "uuid": str(header_uuid),
            "version": [1, 0, 0],
            "min_engine_version": [1, 20, 0],
        },
        "modules": [{"type": module_type, "uuid": str(module_uuid), "version": [1, 0, 0]}],
        "dependencies": [{"uuid": str(dependency_uuid), "version": [1, 0, 0]}],
    }
    return json.dumps(document, indent=2).encode() + b"\n"


def texture_sheet(mode, seed, size):
    rng = random.Random(seed)
    img = Picture(size, size)
    for y in range(size):
        for x in range(size):
            base = mode["creature"] if (x // 16 + y // 16) % 2 == 0 else shade(mode["creature"], 0.8)
            img.set(x, y, jitter(rng, base, 0.25))
    return img


def add_entry(archive, name, data):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    # Manifests are stored uncompressed, so that they can be read straight from the archive's bytes.
    info.compress_type = zipfile.ZIP_STORED if name.endswith("manifest.json") else zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    archive.writestr(info, data)


def build_addon(mode, index):
    ident, name = mode["id"], mode["name"]
    ids = {part: uuid.uuid5(NAMESPACE, f"{ident}/{part}") for part in ("bp", "bp-data", "rp", "rp-resources")}
    bp, rp = f"{name} BP/", f"{name} RP/"
    entity = f"kribble:{ident}_companion"
    behaviour = {
        "format_version": "1.20.0",
        "minecraft:entity": {
            "description": {"identifier": entity, "is_spawnable": True, "is_summonable": True},
            "components": {
                "minecraft:health": {"value": 20, "max": 20},
                "minecraft:movement": {"value": 0.25},
                "minecraft:physics": {},
                "minecraft:tameable": {"probability": 0.5, "tame_items": "apple"},
            },
        },
    }
    client = {
        "format_version": "1.10.0",
        "minecraft:client_entity": {
            "description": {
                "identifier": entity,
                "materials": {"default": "entity_alphatest"},
                "textures": {"default": f"textures/entity/{ident}"},
                "geometry": {"default": "geometry.wolf"},
                "render_controllers": ["controller.render.default"],
                "spawn_egg": {"base_color": "#%02x%02x%02x" % mode["creature"], "overlay_color": "#202020"},
            }
        },
    }
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        add_entry(archive, bp + "manifest.json",
                  manifest(f"{name} (behaviour)", f"Kribble Creatures: {name}", ids["bp"], "data", ids["bp-data"], ids["rp"]))
        add_entry(archive, bp + f"entities/{ident}_companion.json", json.dumps(behaviour, indent=2).encode())
        add_entry(archive, bp + "pack_icon.png", scene_picture(mode, 900 + index, "close").png())
        add_entry(archive, rp + "manifest.json",
                  manifest(f"{name} (resources)", f"Kribble Creatures: {name}", ids["rp"], "resources",
                           ids["rp-resources"], ids["bp"]))
        add_entry(archive, rp + f"entity/{ident}_companion.entity.json", json.dumps(client, indent=2).encode())
        add_entry(archive, rp + f"textures/entity/{ident}.png", texture_sheet(mode, 700 + index, 128).png())
        add_entry(archive, rp + "texts/en_US.lang", f"entity.{entity}.name={name} Companion\n".encode())
        add_entry(archive, rp + "pack_icon.png", scene_picture(mode, 800 + index, "home").png())
    return buffer.getvalue()


# ---- The window's icon: assets/desktop/kribble.svg painted at 64 x 64 (4 x 4 samples a pixel)

def inside_polygon(x, y, points):
    hit = False
    for i in range(len(points)):
        (x0, y0), (x1, y1) = points[i], points[i - 1]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def inside_rounded(x, y, left, top, size, radius):
    cx = min(max(x, left + radius), left + size - radius)
    cy = min(max(y, top + radius), top + size - radius)
    return left <= x <= left + size and top <= y <= top + size and (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def app_icon(size=64):
    # The shapes of the SVG, in its 256-unit frame, drawn in order.
    shapes = [
        ("#6cc04a", [(128, 40), (212, 84), (128, 128), (44, 84)]),
        ("#4a8f31", [(44, 84), (128, 128), (128, 220), (44, 176)]),
        ("#386e25", [(212, 84), (128, 128), (128, 220), (212, 176)]),
        ("#f4f1e8", [(62, 122), (76, 122), (76, 188), (62, 188)]),
        ("#f4f1e8", [(76, 150), (104, 118), (120, 118), (88, 155), (122, 190), (106, 190), (76, 160)]),
    ]
    rgb = lambda h: tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))
    img = Picture(size, size)
    samples = 4
    for py in range(size):
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * 256 / size
                    y = (py + (sy + 0.5) / samples) * 256 / size
                    if not inside_rounded(x, y, 8, 8, 240, 44):
                        continue
                    color = rgb("#1f2430")
                    for fill, points in shapes:
                        if inside_polygon(x, y, points):
                            color = rgb(fill)
                    total = [t + c for t, c in zip(total, color)]
                    covered += 1
            if covered:
                img.set(px, py, (*(round(t / covered) for t in total), round(255 * covered / samples ** 2)))
    return img


def main():
    write(os.path.join(ASSETS, "icon.png"), app_icon().png())
    for index, (_, height, slim, palette) in enumerate(SKINS):
        write(os.path.join(ASSETS, "Resources", "Skins", f"{index}.png"), paint_skin(100 + index, height, slim, palette).png())
    digests = []
    for index, mode in enumerate(MODES):
        pictures = {
            "home": scene_picture(mode, 10 * index + 1, "home"),
            "features": scene_picture(mode, 10 * index + 2, "close"),
            "about": scene_picture(mode, 10 * index + 3, "night"),
            "install": install_picture(mode, 10 * index + 4),
        }
        for kind, img in pictures.items():
            write(os.path.join(ASSETS, "pictures", f"{mode['id']}_{kind}.png"), img.png())
        addon = build_addon(mode, index)
        write(os.path.join(ASSETS, "demo", "addons", f"{mode['id']}.mcaddon"), addon)
        digests.append(f"{hashlib.sha256(addon).hexdigest()}  {mode['id']}.mcaddon")
    write(os.path.join(ASSETS, "demo", "addons", "SHA256SUMS"), ("\n".join(digests) + "\n").encode())
    print("\n".join(digests))


if __name__ == "__main__":
    main()
