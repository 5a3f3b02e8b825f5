import json, os, random, math
# Writes the levels (assets/Maps/Map0..Map9), the machine templates (explosion, smoke, fire, break
# effect, broken-piece sets) and their materials. Run from anywhere: python3 tools/gen_maps.py
#
# A level is a square town of blocks on a 12-unit grid with streets between them. Some blocks are
# plazas that hold the machines: pressure plates, breakable crates, explosive barrels, flames,
# obstacles that tip over, a roundabout with a car, each with its cop post. From the second level on,
# raised terraces with a ramp give the ground height (the horde walks up the ramp and jumps down the
# other sides); their walls are climbable, and from the fourth level on the tall buildings too.
A = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets')
for d in ('Maps', 'Prefabs', 'Materials'):
    os.makedirs(f'{A}/{d}', exist_ok=True)

def dump(path, obj):
    with open(path, 'w') as f:
        json.dump(obj, f, indent=1)
        f.write('\n')

def r2(v):
    return [round(x, 3) for x in v]

# Layers the blasts reach: props (Default), the horde (Zombie, the leader too), living figures (Enemy)
# and ragdoll bones: a blast throws down whoever stands too near, zombies included.
BLAST_MASK = (1 << 0) | (1 << 9) | (1 << 10) | (1 << 11)
# Strong enough to throw whoever it reaches off their feet, not so strong that it flings bodies onto
# the roofs and border walls (a body lying on a wall never gets up).
BLAST_FORCE = 300

# ---- materials
mats = {
    'PlateOff': [0.55, 0.55, 0.58, 1], 'PlateOn': [0.2, 0.85, 0.25, 1], 'PlateBase': [0.3, 0.3, 0.32, 1],
    'Barrel': [0.85, 0.15, 0.1, 1], 'BarrelTimer': [0.95, 0.55, 0.05, 1], 'Rocket': [0.9, 0.9, 0.2, 1],
    'Crate': [0.62, 0.43, 0.22, 1], 'Obstacle': [0.45, 0.4, 0.5, 1], 'Terrace': [0.66, 0.64, 0.58, 1],
    'Car': [0.15, 0.45, 0.85, 1], 'Brazier': [0.2, 0.2, 0.2, 1], 'Sign': [0.95, 0.9, 0.7, 1],
    'Water': [0.2, 0.45, 0.8, 1], 'Pole': [0.35, 0.35, 0.35, 1],
}
for n, c in mats.items():
    dump(f'{A}/Materials/{n}.json', {"type": "Material", "fields": {"color": c}})

def mat(n):
    return {"asset": "Materials/" + n}

def renderer(material, shape='Box', size=None, center=None):
    f = {"sharedMaterials": [mat(material)], "shape": shape}
    if size: f["size"] = size
    if center: f["center"] = center
    return {"type": "MeshRenderer", "fields": f}

def particles(color, rate, burst, speed, size, life, loop, play, shape='Cone', angle=25, radius=0.2, grav=0.0,
              duration=1.0, maxp=96):
    return {"type": "ParticleSystem", "fields": {
        "playOnAwake": play, "duration": duration, "loop": loop, "emissionRate": rate, "burstCount": burst,
        "startLifetime": life, "startSpeed": speed, "startSize": size, "startColor": color, "maxParticles": maxp,
        "gravityModifier": grav, "shape": shape, "shapeAngle": angle, "shapeRadius": radius}}

# ---- templates
# The explosion: a fire burst and a smoke cloud, gone after 3 s.
dump(f'{A}/Prefabs/Explosion.json', {"name": "Explosion", "components": [
    particles([1, 0.55, 0.1, 1], 0, 60, 7, 0.45, 0.6, False, True, 'Sphere', 0, 0.6, -0.2, 0.6, 128),
    {"type": "DestroyEvent", "fields": {"lifeTime": 3}}],
    "children": [{"name": "Smoke", "components": [
        particles([0.3, 0.3, 0.3, 0.8], 0, 30, 2, 0.9, 1.6, False, True, 'Sphere', 0, 0.8, -0.1, 0.8, 64)]}]})
# Smoke of a lit fuse: its rate is driven by the explosive.
dump(f'{A}/Prefabs/Smoke.json', {"name": "Smoke", "components": [
    particles([0.45, 0.45, 0.45, 0.7], 0, 0, 1.2, 0.35, 1.2, True, False, 'Cone', 15, 0.15, -0.05, 1.0, 128)]})
# A flame: fire particles over a trigger volume tagged "Flame" that sets off explosives entering it.
dump(f'{A}/Prefabs/Fire.json', {"name": "Fire", "tag": "Flame", "components": [
    {"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 1.2, "center": [0, 0.8, 0]}}],
    "children": [{"name": "Brazier", "components": [renderer('Brazier', 'Cylinder', [1.0, 0.6, 1.0], [0, 0.3, 0])]},
                 {"name": "Flames", "position": [0, 0.6, 0], "components": [
                     particles([1, 0.45, 0.05, 1], 45, 0, 1.8, 0.45, 0.7, True, True, 'Cone', 12, 0.35, -0.3, 1.0, 96)]}]})
# Splinters of a broken crate.
dump(f'{A}/Prefabs/BreakEffect.json', {"name": "BreakEffect", "components": [
    particles([0.62, 0.43, 0.22, 1], 0, 16, 3, 0.18, 0.7, False, False, 'Sphere', 0, 0.4, 1.0, 0.5, 32)]})

def pieces(name, material, n, size, spread, mass):
    kids = []
    for i in range(n):
        a = 2 * math.pi * i / n
        kids.append({"name": f"Piece{i}", "position": r2([spread * math.cos(a), 0.3 + 0.25 * (i % 3), spread * math.sin(a)]),
                     "rotation": [15 * i, 40 * i, 0],
                     "components": [{"type": "Rigidbody", "fields": {"mass": mass}},
                                    {"type": "BoxCollider", "fields": {"size": size}},
                                    renderer(material, 'Box', size)]})
    return {"name": name, "active": False, "children": kids}

dump(f'{A}/Prefabs/BarrelParts.json', pieces("BarrelParts", 'Barrel', 6, [0.35, 0.5, 0.1], 0.3, 2.5))

# ---- level objects
class Level:
    def __init__(self, index):
        self.i = index
        self.name = f"Map{index}"
        self.machines = []

    def path(self, *parts):
        return "/".join((self.name,) + parts)

def box(name, pos, size, material, layer="Wall", extra=None, rot=None):
    o = {"name": name, "position": r2(pos), "scale": r2(size), "layer": layer,
         "components": [{"type": "BoxCollider"}, renderer(material)] + (extra or [])}
    if rot: o["rotation"] = rot
    return o

def explosive(L, name, pos, kind, look='Barrel', armed=True, push_to=None, delayed=-1, radius=4.5, force=BLAST_FORCE):
    """An explosive barrel: dynamic (the horde can push it), with its model, hidden pieces, fuse smoke
    and push marker. kind: 'contact' (a knock sets it off), 'plain' (a cop, a bullet, a flame or a chain),
    'timer', 'rocket' (pushed towards push_to when set off)."""
    p = L.path("Machines", name)
    # The push points from the marker to the prop: level with the prop, so a rocket runs along the
    # ground at its target.
    back = [0, 0, -1]
    if push_to:
        dx, dz = push_to[0] - pos[0], push_to[2] - pos[2]
        d = math.hypot(dx, dz) or 1
        back = [-dx / d, 0, -dz / d]
    fields = {"onContact": kind == 'contact', "pushForce": kind == 'rocket', "delayed": delayed,
              "explosionForce": force, "radius": radius, "layerMask": BLAST_MASK,
              "forceDirection": p + "/Back", "center": p + "/Center", "parts": p + "/Parts",
              "mesh": p + "/Mesh", "particles": p + "/Smoke"}
    comps = [{"type": "Rigidbody", "fields": {"mass": 3, "drag": 0.5 if kind == 'rocket' else 2, "angularDrag": 2,
                                              "constraints": 80}},
             {"type": "CapsuleCollider", "fields": {"radius": 0.45, "height": 1.2, "center": [0, 0.6, 0]}},
             {"type": "Explosive", "fields": fields}]
    if not armed: fields["isActive"] = False
    return {"name": name, "position": r2(pos), "layer": "Default", "components": comps, "children": [
        {"name": "Mesh", "components": [renderer(look, 'Cylinder', [0.9, 1.2, 0.9], [0, 0.6, 0])]},
        {"name": "Center", "position": [0, 0.6, 0]},
        {"name": "Back", "position": r2(back)},
        {"template": "Prefabs/BarrelParts", "name": "Parts", "active": False},
        {"template": "Prefabs/Smoke", "name": "Smoke", "position": [0, 1.2, 0]}]}

def crate(L, name, pos, linked=(), events=None, die_on_enable=False, active=True, size=1.3):
    fields = {"linked": [L.path("Machines", n) for n in linked], "breakEffect": L.path("Machines", name, "BreakEffect"),
              "dieOnEnable": die_on_enable}
    if events: fields["events"] = L.path("Machines", events)
    return {"name": name, "tag": "Enemy", "active": active, "position": r2([pos[0], size / 2, pos[2]]),
            "scale": [size, size, size], "layer": "Default",
            "components": [{"type": "BoxCollider"}, renderer('Crate'), {"type": "Destructible", "fields": fields}],
            "children": [{"template": "Prefabs/BreakEffect", "name": "BreakEffect"}]}

def chain(L, name, events=(), on=(), off=()):
    return {"name": name, "components": [{"type": "Events", "fields": {
        "events": [L.path("Machines", e) for e in events], "toActivate": [L.path("Machines", e) for e in on],
        "toDeactivate": [L.path("Machines", e) for e in off]}}]}

def plate(L, name, pos, weight, events=(), on=(), off=()):
    """A pressure plate: a trigger over a base whose top (under a frame that flattens its travel to
    0.15 units) sinks as zombies gather on it, with a sign showing the count."""
    p = L.path("Machines", name)
    return {"name": name, "position": r2([pos[0], 0, pos[2]]), "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [3, 2, 3], "center": [0, 1, 0]}},
        {"type": "PressionPlate", "fields": {
            "maxWeight": weight, "removeText": True, "tCount": p + "/Sign/Count", "plate": p + "/Frame/Top",
            "meshes": [p + "/Frame/Top"], "actif": mat('PlateOn'), "inactif": mat('PlateOff'),
            "events": [L.path("Machines", e) for e in events], "toActivate": [L.path("Machines", e) for e in on],
            "toDeactivate": [L.path("Machines", e) for e in off]}}],
        "children": [
            {"name": "Base", "components": [renderer('PlateBase', 'Box', [3.4, 0.05, 3.4], [0, 0.025, 0])]},
            {"name": "Frame", "scale": [1, 0.1, 1], "children": [
                {"name": "Top", "position": [0, 1.5, 0], "components": [renderer('PlateOff', 'Box', [3, 1, 3], [0, 0.5, 0])]}]},
            {"name": "Sign", "position": [1.9, 0, 1.9], "components": [{"type": "LookAtConstraint"}, {"type": "LookAtCamera"}],
             "children": [{"name": "Count", "position": [0, 1.4, 0], "components": [{"type": "Text", "fields": {"fontSize": 44, "worldSpace": True}}]},
                          {"name": "Board", "position": [0, 1.4, 0], "components": [renderer('Sign', 'Box', [1.0, 0.5, 0.05])]},
                          {"name": "Pole", "components": [renderer('Pole', 'Cylinder', [0.08, 1.2, 0.08], [0, 0.6, 0])]}]}]}

PILLAR_SIZE = [1.2, 6.2, 1.2]
# How long a pillar stays debris: from its release until it lies on the ground (its fall takes about 2.7 s).
PILLAR_FALL = 3.5
# Seconds from its release (a falling pillar is switched on then) until the rubble is cleared away, so it
# does not wall the horde off from the post.
PILLAR_RUBBLE = 6


def obstacle(L, name, pos, size, torque, active=True):
    """A tall pillar held in place until a chain releases it: `torque` (own axes) tips it over its base
    edge and gravity brings it down; it is debris until it lies on the ground, plain rubble afterwards.
    One switched on by the chain that releases it is cleared away PILLAR_RUBBLE seconds later."""
    return {"name": name, "tag": "Debris", "active": active, "position": r2([pos[0], size[1] / 2, pos[2]]),
            "scale": r2(size), "layer": "Default", "components": [
                {"type": "Rigidbody", "fields": {"isKinematic": True, "mass": 4}},
                {"type": "BoxCollider"}, renderer('Obstacle'),
                {"type": "ObstacleEvent", "fields": {"delay": PILLAR_FALL, "direction": torque, "resetTag": "Untagged",
                                                     "endDrag": 1.5, "endKinematic": False}}] +
                ([{"type": "DestroyEvent", "fields": {"lifeTime": PILLAR_RUBBLE}}] if not active else [])}


def standing_pillar(name, pos, size):
    """The pillar as it stands before its release: plain masonry that harms no one brushing past it
    (a body held in place, so its top is no island of the navigation mesh). The chain that releases the
    pillar swaps it for its falling twin (`obstacle`) in the same place."""
    return {"name": name, "position": r2([pos[0], size[1] / 2, pos[2]]), "scale": r2(size), "layer": "Default",
            "components": [{"type": "Rigidbody", "fields": {"isKinematic": True, "mass": 4}},
                           {"type": "BoxCollider"}, renderer('Obstacle')]}


def pillar_rows(L, tag, post, scatter, body=0.35):
    """Two rows of pillars along the west and east sides of the square of half-width `scatter` round
    `post` (where the post's cops stand), each tipping towards the other over the square. A falling
    pillar's foot slides back as it comes down, so each row is sure to cover only its own half and a
    good deal beyond; between them they cover the whole square with a figure's body radius to spare.
    Returns the names of the falling pillars and the objects of both kinds."""
    w = PILLAR_SIZE[0]
    reach = 2 * (scatter + body)
    count = max(1, round(reach / (w + 0.2)))  # gaps narrower than a figure
    step = reach / count
    names, rows = [], []
    for side, letter in ((-1, 'W'), (1, 'E')):
        x = post[0] + side * (scatter + body + w / 2 + 0.1)
        for k in range(count):
            z = post[1] - scatter - body + step * (k + 0.5)
            names.append(f"Pillar{tag}{letter}{k}")
            # About own z: the top tips away from its side, over the post.
            rows.append(obstacle(L, names[-1], [x, 0, z], PILLAR_SIZE, [0, 0, 28 * side], active=False))
            rows.append(standing_pillar(names[-1] + "Still", [x, 0, z], PILLAR_SIZE))
    return names, rows

def blast(L, name, pos, radius=5, force=BLAST_FORCE):
    return {"name": name, "active": False, "position": r2([pos[0], 0.8, pos[2]]), "components": [
        {"type": "ExplosionEvent", "fields": {"radius": radius, "force": force, "maxElements": 40,
                                             "layerMask": BLAST_MASK, "center": L.path("Machines", name)}}],
        "children": [{"template": "Prefabs/Explosion", "name": "Fx"}]}

def fire(name, pos, active=True):
    return {"template": "Prefabs/Fire", "name": name, "active": active, "position": r2([pos[0], 0, pos[2]])}

def roundabout(name, pos, radius, speed):
    return {"name": name, "position": r2([pos[0], 0, pos[2]]),
            "components": [{"type": "Rotating", "fields": {"speed": speed, "axis": [0, 1, 0]}}],
            "children": [
                {"name": "Island", "scale": [7, 0.04, 7], "position": [0, 0.02, 0],
                 "components": [renderer('Terrace', 'Cylinder')]},
                {"name": "Car", "position": [radius, 0.55, 0], "layer": "Default", "components": [
                    {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}},
                    {"type": "BoxCollider", "fields": {"size": [1.6, 1.0, 3.2]}},
                    renderer('Car', 'Box', [1.6, 1.0, 3.2]), {"type": "Car"}],
                 "children": [{"name": "Cabin", "position": [0, 0.75, -0.2],
                               "components": [renderer('Sign', 'Box', [1.3, 0.55, 1.6])]}]}]}

def terrace(name, pos, size, height, ramp_dir):
    """A raised block with a ramp on one side (+x, -x, +z or -z): the navigation mesh climbs the ramp;
    the other sides are drops the horde jumps down. Its top and ramp are ground; its sides climbable."""
    x, z = pos[0], pos[2]
    sx, sz = size
    top = {"name": name, "position": r2([x, height / 2, z]), "scale": r2([sx, height, sz]), "layer": "Ground",
           "components": [{"type": "BoxCollider"}, renderer('Terrace'), {"type": "Climbable"}]}
    length = height / math.tan(math.radians(18))
    dx, dz = {'+x': (1, 0), '-x': (-1, 0), '+z': (0, 1), '-z': (0, -1)}[ramp_dir]
    half = (sx if dx else sz) / 2
    cx, cz = x + dx * (half + length / 2 - 0.1), z + dz * (half + length / 2 - 0.1)
    slope = math.hypot(length, height)
    thick = 0.3
    # The ramp's top face runs from the terrace edge down to the ground.
    ang = math.degrees(math.atan2(height, length))
    cy = height / 2 - thick / 2 * math.cos(math.radians(ang))
    if dx:
        rot, scale = [0, 0, -ang * dx], [slope, thick, min(sz, 3.0)]
    else:
        rot, scale = [ang * dz, 0, 0], [min(sx, 3.0), thick, slope]
    ramp = {"name": name + "Ramp", "position": r2([cx, cy, cz]), "rotation": r2(rot), "scale": r2(scale),
            "layer": "Ground", "components": [{"type": "BoxCollider"}, renderer('Terrace')]}
    return [top, ramp]

# ---- the levels
# index: (grid cells per side, walkers, standing, cops, sleeping, decor, excluded bonus)
# The pace of the genre: small, crowded towns first; later levels grow slowly and fill with people to
# convert (the horde reaches its widest reach, 75 members, on the last ones) and with cops, fewer of
# them asleep, more of them up on terraces.
LEVELS = [
    (3, 8, 6, 2, 1, "Suburb", []),
    (3, 10, 9, 3, 1, "Downtown", []),
    (3, 12, 12, 4, 1, "Suburb", ["Giant"]),
    (4, 14, 14, 5, 2, "Industrial", []),
    (4, 18, 18, 6, 2, "Downtown", []),
    (4, 22, 22, 7, 2, "Industrial", []),
    (4, 26, 26, 8, 2, "Suburb", ["Fly"]),
    (5, 32, 32, 9, 2, "Downtown", []),
    (5, 38, 38, 10, 2, "Industrial", []),
    (8, 48, 48, 11, 2, "Downtown", []),
]

def cells(n):
    return [(k - (n - 1) / 2) * 12 for k in range(n)]

def build(index):
    n, walkers, standing, cops, sleeping, decor, excluded = LEVELS[index]
    rng = random.Random(1000 + index)
    L = Level(index)
    scatter = 2.0 if index == 0 else 2.5  # half-width of the square standing figures are scattered in
    size = 12 * n + 6
    half = size / 2
    cs = cells(n)
    grid = [(x, z) for x in cs for z in cs]
    # Plazas: the cells that hold machines, terraces and cop posts; the rest carry buildings.
    player_cell = (cs[n // 2], cs[-1])
    # The horde starts alone and one bullet kills it: no post within a cop's reach of the start (the
    # cells next to the player's hold buildings) while farther cells are left.
    plazas = [c for c in grid if c != player_cell]
    rng.shuffle(plazas)
    plazas.sort(key=lambda c: math.dist(c, player_cell) < 16)
    plazas = plazas[:min(len(plazas), len(MACHINES[index]))]
    walls, machines, climbable_names = [], [], []
    k = 0
    for (x, z) in grid:
        if (x, z) in plazas or (x, z) == player_cell:
            continue
        h = rng.choice([2.5, 3, 3.5, 4, 5])
        sx, sz = rng.uniform(4.2, 5.5), rng.uniform(4.2, 5.5)
        wall = box(f"Wall{k}", [x, h / 2, z], [sx, h, sz], rng.choice(['MapWall', 'MapWallDark']))
        if index >= 3 and h >= 4:
            # A climbable building with a roof zombies can stand on.
            wall["components"].append({"type": "Climbable"})
            wall["children"] = [{"name": "Roof", "position": [0, 0.5, 0], "scale": [1.02, round(0.1 / h, 4), 1.02],
                                 "layer": "Ground", "components": [{"type": "BoxCollider"}, renderer('DecorRoof'),
                                                                   {"type": "Climbable"}]}]
        walls.append(wall)
        k += 1
    # The town's edge: walls on the ground's rim (the level's outer walls close it in there, above them),
    # too high for a leader riding its horde's heads to get onto, in pieces a grid cell long so that
    # the piece between the camera and the horde fades on its own.
    bh, bt = 3.5, 1
    pieces = max(1, round(size / 12))
    length = size / pieces
    b = 0
    for axis in ('z', 'x'):
        for side in (-1, 1):
            for k in range(pieces):
                along = -half + length * (k + 0.5)
                rim = side * (half - bt / 2)
                if axis == 'z':
                    p, s_ = (along, bh / 2, rim), (length, bh, bt)
                else:
                    p, s_ = (rim, bh / 2, along), (bt, bh, length)
                walls.append(box(f"Border{b}", p, s_, 'MapWallDark'))
                b += 1

    cop_spots = []
    # Street intersections (the grid's corners between blocks).
    streets = [c - 6 for c in cs] + [cs[-1] + 6]
    inner = [s for s in streets if abs(s) < half - 3]

    def near(c, dx, dz):
        return [c[0] + dx, 0, c[1] + dz]

    # What each plaza holds, in turn: the level's machines first, then terraces with cops on them.
    kinds = MACHINES[index]
    for pi, c in enumerate(plazas):
        kind = kinds[pi]
        tag = f"P{pi}"
        if kind == 'post':
            cop_spots.append(near(c, 0, 0))
        elif kind == 'terrace':
            h = [1.0, 1.2, 1.4][min(2, index // 3)]
            # The ramp leads in from a street wide enough for the horde: never down toward a border.
            foot = 3 + h / math.tan(math.radians(18))
            ramps = [d for d, (dx, dz) in (('+x', (1, 0)), ('-x', (-1, 0)), ('-z', (0, -1)), ('+z', (0, 1)))
                     if max(abs(c[0] + dx * foot), abs(c[1] + dz * foot)) < half - 5]
            t = terrace(f"Terrace{tag}", [c[0], 0, c[1]], (6, 6), h, rng.choice(ramps))
            walls.extend(t)
            cop_spots.append([c[0], h, c[1]])
        elif kind == 'crates':
            # Two crates linked to each other; breaking either fires a blast at the cop post beside them.
            machines.append(crate(L, f"Crate{tag}A", near(c, -2.5, 1.5), linked=[f"Crate{tag}B"], events=f"Chain{tag}"))
            machines.append(crate(L, f"Crate{tag}B", near(c, -2.5, -0.5), linked=[f"Crate{tag}A"]))
            machines.append(chain(L, f"Chain{tag}", on=[f"Blast{tag}"]))
            machines.append(blast(L, f"Blast{tag}", near(c, 2, 0), radius=4))
            cop_spots.append(near(c, 2, 0))
        elif kind == 'plate_obstacle':
            # A plate that tips two rows of pillars over the cop post: they stand along the west and east
            # sides of the square the post's cops are scattered in, and fall across all of it.
            post = (1.5, -2.5)
            names, row = pillar_rows(L, tag, [c[0] + post[0], c[1] + post[1]], scatter)
            machines.append(plate(L, f"Plate{tag}", near(c, -3, 3), 4 if index < 5 else 6, events=names, on=names,
                                  off=[n + "Still" for n in names]))
            machines.extend(row)
            cop_spots.append(near(c, *post))
        elif kind == 'plate_arm':
            # Disarmed barrels round a cop post; a plate arms them and lights a flame under the first.
            machines.append(plate(L, f"Plate{tag}", near(c, -3.5, 3.5), 5 if index < 6 else 8,
                                  events=[f"Barrel{tag}A", f"Barrel{tag}B"], on=[f"Flame{tag}"]))
            machines.append(explosive(L, f"Barrel{tag}A", near(c, 1, -1), 'plain', armed=False))
            machines.append(explosive(L, f"Barrel{tag}B", near(c, 3.5, 1.5), 'plain', armed=False))
            machines.append(fire(f"Flame{tag}", near(c, 1, -1), active=False))
            cop_spots.append(near(c, 2.5, -2.5))
        elif kind == 'contact':
            # Barrels that a hard knock sets off, between the street and the post.
            machines.append(explosive(L, f"Barrel{tag}A", near(c, -3.6, 0), 'contact'))
            machines.append(explosive(L, f"Barrel{tag}B", near(c, 3.6, 1.0), 'contact'))
            cop_spots.append(near(c, 0, 0))
        elif kind == 'timer':
            machines.append(explosive(L, f"Barrel{tag}", near(c, 0, 0), 'timer', look='BarrelTimer',
                                      delayed=25 + 5 * (index % 3), radius=5))
            cop_spots.append(near(c, 3.6, 0))
        elif kind == 'flame':
            # A brazier and a barrel beside it: push the barrel into the fire.
            machines.append(fire(f"Fire{tag}", near(c, -3, -3)))
            machines.append(explosive(L, f"Barrel{tag}", near(c, -1.6, -1.6), 'plain'))
            cop_spots.append(near(c, 2.2, 1.0))
        elif kind == 'rocket':
            # A rocket aimed at the post; a plate lights the flame under it.
            target = near(c, 3, -3)
            machines.append(plate(L, f"Plate{tag}", near(c, -3, 3), 4 if index < 6 else 7, on=[f"Flame{tag}"]))
            machines.append(explosive(L, f"Rocket{tag}", near(c, -1, 0), 'rocket', look='Rocket', push_to=target))
            machines.append(fire(f"Flame{tag}", near(c, -1, 0), active=False))
            cop_spots.append(target)
        elif kind == 'car':
            machines.append(roundabout(f"Roundabout{tag}", near(c, 0, 0), 5.0, 30 + 4 * index))
            machines.append({"name": f"Sign{tag}", "position": r2(near(c, -5.3, 5.3)), "components": [{"type": "LookAtConstraint"}, {"type": "LookAtCamera"}],
                             "children": [{"name": "Board", "position": [0, 2.2, 0], "components": [renderer('Sign', 'Box', [1.6, 0.8, 0.05])]},
                                          {"name": "Pole", "components": [renderer('Pole', 'Cylinder', [0.1, 2, 0.1], [0, 1, 0])]}]})
            cop_spots.append(near(c, 0, 0))
        elif kind == 'breakable_gate':
            # A crate whose chain lets a hidden crate appear and break at once, which blasts the post.
            machines.append(crate(L, f"Crate{tag}", near(c, -2.5, 2.5), events=f"Chain{tag}"))
            machines.append(chain(L, f"Chain{tag}", on=[f"Hidden{tag}"]))
            machines.append(crate(L, f"Hidden{tag}", near(c, 2.5, -1), die_on_enable=True, active=False,
                                  events=f"Chain{tag}B"))
            machines.append(chain(L, f"Chain{tag}B", on=[f"Blast{tag}"]))
            machines.append(blast(L, f"Blast{tag}", near(c, 2.5, -2.5), radius=4))
            cop_spots.append(near(c, 2.5, -2.5))
        elif kind == 'water':
            machines.append({"name": f"Canal{tag}", "position": r2(near(c, 0, 0)), "scale": [8, 0.05, 2.2],
                             "components": [renderer('Water'), {"type": "MaterialStream", "fields": {"scrollSpeed": [0.3, 0.1]}}]})
            machines.append({"name": f"Mill{tag}", "position": r2(near(c, -4.5, 3)), "children": [
                {"name": "Tower", "components": [renderer('Pole', 'Cylinder', [0.5, 4, 0.5], [0, 2, 0])]},
                {"name": "Blades", "position": [0, 4, 0.35], "components": [{"type": "Rotating", "fields": {"speed": 90, "axis": [0, 0, 1]}}],
                 "children": [{"name": "Blade0", "components": [renderer('Sign', 'Box', [0.3, 3.2, 0.05])]},
                              {"name": "Blade1", "components": [renderer('Sign', 'Box', [3.2, 0.3, 0.05])]}]}]})
            cop_spots.append(near(c, 3.5, 3.5))
    # More cop posts at street corners until there are enough for the level's cops.
    corners = [(x, z) for x in inner for z in inner]
    rng.shuffle(corners)
    for x, z in corners:
        if len(cop_spots) >= max(2, (cops + 1) // 2):
            break
        if abs(x - player_cell[0]) + abs(z - player_cell[1]) < 14:
            continue
        cop_spots.append([x, 0, z])

    # Walkers' paths: loops round blocks along the streets.
    paths = []
    loops = max(2, min(6, n - 1))
    starts = [(a, b) for a in streets[:-1] for b in streets[:-1]]
    rng.shuffle(starts)
    for pi, (x0, z0) in enumerate(starts[:loops]):
        x1, z1 = x0 + 12, z0 + 12
        pts = [(x0, z0), ((x0 + x1) / 2, z0), (x1, z0), (x1, (z0 + z1) / 2), (x1, z1), ((x0 + x1) / 2, z1), (x0, z1), (x0, (z0 + z1) / 2)]
        pts = [(max(-half + 2.5, min(half - 2.5, a)), max(-half + 2.5, min(half - 2.5, b))) for a, b in pts]
        paths.append({"name": f"Path{pi}", "children": [{"name": f"Point{q}", "position": [a, 0, b]} for q, (a, b) in enumerate(pts)]})
    stationary = []
    # Standing crowds away from the cop posts where there is room: the horde grows on them before it
    # takes on the cops.
    crowds = starts[loops:]
    crowds.sort(key=lambda c: min(math.dist(c, (p[0], p[2])) for p in cop_spots) < 13)
    for si, (x, z) in enumerate(crowds[:max(2, n - 1)]):
        stationary.append({"name": f"Spot{si}", "position": [x, 0, z]})

    px, pz = player_cell[0], min(player_cell[1], half - 4)
    # Walls between the camera (behind the player, towards +z) and the horde fade when it is near.
    hide = [w["name"] for w in walls if w["name"].startswith(("Wall", "Border"))]
    roofs = [L.path("Walls", w["name"], "Roof") for w in walls if any(c["name"] == "Roof" for c in w.get("children", []))]
    root = {"name": L.name, "components": [
        {"type": "Map", "fields": {
            "aIAmount": walkers, "stationaryAmount": standing, "copAmount": cops, "sleepingCopsAmount": sleeping,
            "stationaryRange": scatter, "decorsName": decor,
            "aIStationary": L.path("AIStationary"), "aISpots": L.path("AISpots"), "copSpots": L.path("CopSpots"),
            "playerPos": L.path("PlayerPos"), "excludedBonus": excluded}},
        {"type": "HideWall", "fields": {"init": True, "distance": 8, "wallsToInit": [L.path("Walls", h) for h in hide]}}],
        "children": [
            {"name": "Ground", "position": [0, -0.5, 0], "scale": [size, 1, size], "layer": "Ground",
             "components": [{"type": "BoxCollider"}, renderer('MapGround')]},
            # Roofs fade too, measured from their own height: a little farther than the walls under them.
            {"name": "Walls", "children": walls, "components": [
                {"type": "HideWall", "fields": {"init": True, "distance": 10, "wallsToInit": roofs}}]},
            {"name": "Machines", "children": machines},
            {"name": "AISpots", "children": paths},
            {"name": "AIStationary", "children": stationary},
            {"name": "CopSpots", "children": [{"name": f"CopSpot{q}", "position": r2(p)} for q, p in enumerate(cop_spots)]},
            {"name": "PlayerPos", "position": [px, 0, pz]}]}
    dump(f'{A}/Maps/{L.name}.json', root)
    return L

# What each level's plazas hold, in order: machines, each with its cop post, and terraces with cops on
# them. Every plaza is a post the horde must take, so their number sets a level's length.
MACHINES = [
    ['post', 'crates'],
    ['crates', 'terrace'],
    ['crates', 'contact', 'terrace'],
    ['plate_obstacle', 'timer', 'terrace'],
    ['plate_arm', 'water', 'terrace'],
    ['rocket', 'breakable_gate', 'car', 'terrace'],
    ['plate_obstacle', 'flame', 'timer', 'terrace'],
    ['plate_arm', 'rocket', 'car', 'terrace'],
    ['breakable_gate', 'contact', 'plate_obstacle', 'terrace'],
    ['rocket', 'plate_arm', 'car', 'terrace'],
]

for i in range(len(LEVELS)):
    build(i)
