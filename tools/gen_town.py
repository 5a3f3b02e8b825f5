#!/usr/bin/env python3
"""Writes assets/Scenery/Town.json: the town around every level, drawn only (no colliders, so it is
neither navigation mesh nor physics): a wide grass ground to the horizon, a ring road round the
playing field with roads running out from it, and city blocks beyond. The playing field (a map of up
to 90 x 90 units centred on the origin, with its own decor ring up to about 75 units out) stays clear.

Run from the checkout: python3 tools/gen_town.py. Edit this file and run it again instead of editing
the output.
"""
import json
import os
import random

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Scenery", "Town.json")

GROUND = 900          # side of the grass ground
RING = 48             # half size of the ring road's centre line round the playing field
ROAD_W = 8
CITY_FROM = 82        # blocks start this far from the centre (clear of the maps' decor rings)
CITY_TO = 230
CELL = 24             # block pitch: a block and the street beside it
AVENUES = (0,)        # roads run out from the ring along x = 0 and z = 0


def renderer(material, shape="Box", size=(1, 1, 1), center=(0, 0, 0)):
    return {"type": "MeshRenderer", "fields": {"sharedMaterials": [{"asset": "Materials/" + material}],
                                                "shape": shape, "size": list(size), "center": list(center)}}


def obj(name, position, components, children=None, rotation=None):
    o = {"name": name, "position": [round(v, 3) for v in position], "components": components}
    if rotation:
        o["rotation"] = rotation
    if children:
        o["children"] = children
    return o


def plane(name, x, z, sx, sz, material, y):
    return obj(name, (x, y, z), [renderer(material, "Plane", (sx, 1, sz))])


def main():
    rnd = random.Random(1234)
    kids = [plane("Grass", 0, 0, GROUND, GROUND, "TownGrass", -0.06)]

    roads = []
    # The ring road: four straight pieces, slightly above the grass.
    span = 2 * RING + ROAD_W
    for k, (x, z, sx, sz) in enumerate([(0, RING, span, ROAD_W), (0, -RING, span, ROAD_W),
                                         (RING, 0, ROAD_W, span), (-RING, 0, ROAD_W, span)]):
        roads.append(plane("Ring%d" % k, x, z, sx, sz, "TownRoad" if sz > sx else "TownRoadAcross", -0.04))
    # Avenues from the ring out to the city's edge, and the city's street grid.
    reach = CITY_TO + CELL
    for a in AVENUES:
        for sgn in (1, -1):
            length = reach - RING
            mid = sgn * (RING + length / 2)
            roads.append(plane("AvenueZ%+d" % sgn, a, mid, ROAD_W, length, "TownRoad", -0.045))
            roads.append(plane("AvenueX%+d" % sgn, mid, a, length, ROAD_W, "TownRoadAcross", -0.045))
    grid = [g for g in range(-reach, reach + 1, CELL) if abs(g) >= CITY_FROM - CELL // 2]
    for g in grid:
        roads.append(plane("StreetZ%d" % g, g, 0, ROAD_W, 2 * reach, "TownRoad", -0.05))
        roads.append(plane("StreetX%d" % g, 0, g, 2 * reach, ROAD_W, "TownRoadAcross", -0.05))
    kids.append({"name": "Roads", "children": roads})

    blocks = []
    centres = [g + CELL / 2 for g in range(-reach, reach, CELL)]
    for cx in centres:
        for cz in centres:
            if max(abs(cx), abs(cz)) < CITY_FROM or max(abs(cx), abs(cz)) > CITY_TO:
                continue
            if abs(cx) < ROAD_W or abs(cz) < ROAD_W:
                continue  # the avenues
            far = max(abs(cx), abs(cz))
            h = rnd.uniform(6, 12) + (far - CITY_FROM) / (CITY_TO - CITY_FROM) * rnd.uniform(4, 22)
            w = rnd.uniform(13, 17)
            d = rnd.uniform(13, 17)
            mat = rnd.choice(["TownBlockA", "TownBlockB", "TownBlockC"])
            roof = obj("Roof", (0, h, 0), [renderer("TownRoof", "Box", (w + 0.6, 0.6, d + 0.6))])
            blocks.append(obj("Block_%d_%d" % (cx, cz), (cx, 0, cz),
                              [renderer(mat, "Box", (w, h, d), (0, h / 2, 0))], [roof]))
    kids.append({"name": "Blocks", "children": blocks})

    # A row of trees along the inside of the ring road.
    trees = []
    for k in range(32):
        t = k / 32 * 4
        side, f = int(t), t - int(t)
        along = -RING + 2 * RING * f
        x, z = [(along, RING - 7), (RING - 7, -along), (-along, -RING + 7), (-RING + 7, along)][side]
        if abs(x) < 6 or abs(z) < 6:
            continue
        trees.append(obj("Tree%d" % k, (x, 0, z), [renderer("DecorTrunk", "Cylinder", (0.6, 3, 0.6), (0, 1.5, 0))],
                         [obj("Crown", (0, 3.6, 0), [renderer("DecorTree", "Sphere", (3.4, 3.4, 3.4))])]))
    kids.append({"name": "Trees", "children": trees})

    town = {"name": "Town", "children": kids}
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        json.dump(town, f, separators=(",", ":"))
        f.write("\n")
    print("%s: %d blocks, %d roads, %d trees" % (OUT, len(blocks), len(roads), len(trees)))


if __name__ == "__main__":
    main()
