import json, os, math
# Writes the character templates, their clips, materials and effects under assets/.
# Run from anywhere: python3 tools/gen_characters.py
A=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets')
os.makedirs(A+'/Animations', exist_ok=True); os.makedirs(A+'/Materials', exist_ok=True)

def dump(path, obj):
    with open(path,'w') as f: json.dump(obj, f, indent=1); f.write('\n')

# ---- materials
mats = {'Civilian':[1,1,1,1], 'Cop':[0.15,0.25,0.75,1], 'Crown':[1,0.8,0.1,1], 'Eyes':[1,0.1,0.05,1],
        'Gun':[0.12,0.12,0.14,1], 'Brass':[1,0.78,0.3,1]}
for n,c in mats.items():
    dump(f'{A}/Materials/{n}.json', {"type":"Material","fields":{"color":c}})

# ---- bones: name, parent path, local pos, shape, size, center, collider
# Limbs hang from their pivot (the joint) downward along -y.
H='Hips'; S=H+'/Spine'; HD=S+'/Head'
bones = [
 # path, localPos, renderer shape, renderer size, collider (type, fields), mass
 (H, [0,0.95,0], 'Box', [0.36,0.22,0.22], [0,0,0], ('BoxCollider', {"size":[0.36,0.22,0.22]}), 12),
 (S, [0,0.12,0], 'Box', [0.42,0.45,0.24], [0,0.22,0], ('BoxCollider', {"size":[0.42,0.45,0.24], "center":[0,0.22,0]}), 15),
 (HD, [0,0.5,0], 'Sphere', [0.3,0.3,0.3], [0,0.15,0], ('SphereCollider', {"radius":0.15, "center":[0,0.15,0]}), 5),
 (S+'/UpperArm.L', [-0.27,0.42,0], 'Capsule', [0.12,0.32,0.12], [0,-0.15,0], ('CapsuleCollider', {"radius":0.06,"height":0.32,"center":[0,-0.15,0]}), 3),
 (S+'/UpperArm.L/LowerArm.L', [0,-0.3,0], 'Capsule', [0.1,0.32,0.1], [0,-0.15,0], ('CapsuleCollider', {"radius":0.05,"height":0.32,"center":[0,-0.15,0]}), 2),
 (S+'/UpperArm.R', [0.27,0.42,0], 'Capsule', [0.12,0.32,0.12], [0,-0.15,0], ('CapsuleCollider', {"radius":0.06,"height":0.32,"center":[0,-0.15,0]}), 3),
 (S+'/UpperArm.R/LowerArm.R', [0,-0.3,0], 'Capsule', [0.1,0.32,0.1], [0,-0.15,0], ('CapsuleCollider', {"radius":0.05,"height":0.32,"center":[0,-0.15,0]}), 2),
 (H+'/UpperLeg.L', [-0.11,-0.08,0], 'Capsule', [0.16,0.45,0.16], [0,-0.21,0], ('CapsuleCollider', {"radius":0.08,"height":0.45,"center":[0,-0.21,0]}), 7),
 (H+'/UpperLeg.L/LowerLeg.L', [0,-0.42,0], 'Capsule', [0.13,0.42,0.13], [0,-0.2,0], ('CapsuleCollider', {"radius":0.065,"height":0.42,"center":[0,-0.2,0]}), 4),
 (H+'/UpperLeg.R', [0.11,-0.08,0], 'Capsule', [0.16,0.45,0.16], [0,-0.21,0], ('CapsuleCollider', {"radius":0.08,"height":0.45,"center":[0,-0.21,0]}), 7),
 (H+'/UpperLeg.R/LowerLeg.R', [0,-0.42,0], 'Capsule', [0.13,0.42,0.13], [0,-0.2,0], ('CapsuleCollider', {"radius":0.065,"height":0.42,"center":[0,-0.2,0]}), 4),
]
toes = {H+'/UpperLeg.L/LowerLeg.L': 'Toes.L', H+'/UpperLeg.R/LowerLeg.R': 'Toes.R'}

# Layers a figure stands on: Default (0), Ground (8) and Wall (13), so the top of a climbed wall is ground.
GROUND_MASK = (1 << 0) | (1 << 8) | (1 << 13)

def build_template(name, tag, layer, material, color, isCop):
    root_name = name
    objs = {}
    model = {"name":"Model","components":[], "children":[]}
    objs['']=model
    def parent_path(p): return p.rsplit('/',1)[0] if '/' in p else ''
    for path,pos,shape,size,center,(ctype,cfields),mass in bones:
        bname = path.rsplit('/',1)[-1]
        comps = [
          {"type":"Rigidbody","fields":{"mass":mass,"isKinematic":True,"useGravity":False,"drag":0.05,"angularDrag":0.5}},
          # off while animated: the ragdoll switches them on when the body falls
          {"type":ctype,"fields":{**cfields, "enabled":False}},
          {"type":"MeshRenderer","fields":{"shape":shape,"size":size,"center":center,
              "sharedMaterials":[{"asset":"Materials/"+material}]}},
        ]
        pp = parent_path(path)
        if pp:
            comps.append({"type":"CharacterJoint","fields":{"connectedBody": f"{root_name}/Model/{pp}",
               "anchor":[0,0,0],"connectedAnchor":pos,"autoConfigureConnectedAnchor":False,"lowTwistLimit":{"limit":-30},"highTwistLimit":{"limit":30},
               "swing1Limit":{"limit":40},"swing2Limit":{"limit":40}}})
        o = {"name":bname,"layer":"Ragdoll","position":pos,"components":comps,"children":[]}
        objs[path]=o
        objs[pp]["children"].append(o) if pp else model["children"].append(o)
    for lp,tn in toes.items():
        objs[lp]["children"].append({"name":tn,"layer":"Ragdoll","position":[0,-0.42,0.1],"components":[
            {"type":"MeshRenderer","fields":{"shape":"Box","size":[0.12,0.08,0.22],"center":[0,0,0],
              "sharedMaterials":[{"asset":"Materials/"+material}]}}]})
    head = objs[HD]
    head["children"].append({"name":"Crown","active":False,"position":[0,0.32,0],"scale":[0,0,0],"components":[
        {"type":"MeshRenderer","fields":{"shape":"Cylinder","size":[1,0.3,1],"sharedMaterials":[{"asset":"Materials/Crown"}]}}]})
    head["children"].append({"name":"Eyes","active":False,"position":[0,0.17,0.13],"children":[
        {"name":"Eye.L","position":[-0.06,0,0],"components":[{"type":"MeshRenderer","fields":{"shape":"Sphere","size":[0.07,0.07,0.07],"sharedMaterials":[{"asset":"Materials/Eyes"}]}}]},
        {"name":"Eye.R","position":[0.06,0,0],"components":[{"type":"MeshRenderer","fields":{"shape":"Sphere","size":[0.07,0.07,0.07],"sharedMaterials":[{"asset":"Materials/Eyes"}]}}]}]})
    if isCop: objs[S]["children"].append(gun())
    model["components"].append(animator(isCop))
    # receives the clips' events (Shoot, Ragdoll)
    model["components"].append({"type":"AnimationEffects"})
    mp = f"{root_name}/Model/"
    comps = [
      {"type":"Rigidbody","fields":{"mass":150,"drag":0,"angularDrag":0.05,"useGravity":False,"isKinematic":True,
          "constraints":"FREEZE_ROT"}},
      {"type":"CapsuleCollider","fields":{"radius":0.3,"height":1.8,"center":[0,0.9,0]}},
      # Stopping distance 0.6: two bodies of radius 0.3 meet at 0.6, and a follower bites below 1.5 x the
      # stopping distance (0.9), so a hunter that has caught up with its prey can bite it.
      {"type":"NavMeshAgent","fields":{"speed":3,"acceleration":20,"angularSpeed":720,"radius":0.3,"height":1.8,"baseOffset":0,"stoppingDistance":0.6,"autoBraking":False}},
      {"type":"Controller","fields":{"color":color,"checkFall":f"{root_name}/CheckFall","crown":mp+HD+"/Crown",
          "eyes":mp+HD+"/Eyes","mesh":mp+S,"plusOneEffect":f"{root_name}/PlusOne","whatIsGround":GROUND_MASK}},
      {"type":"AIController"},
      {"type":"CharacterStat"},
      # the wall-top ray sees the ground, the walls and roofs, and default scenery
      {"type":"ClimbBehaviour","fields":{"layerMask":GROUND_MASK}},
      {"type":"FlyingBehaviour"},
      {"type":"RagdollBehaviour","fields":{"hips":mp+H}},
      {"type":"RagdollHelper","fields":{"leftToes":mp+H+"/UpperLeg.L/LowerLeg.L/Toes.L","rightToes":mp+H+"/UpperLeg.R/LowerLeg.R/Toes.R",
          "head":mp+HD,"hips":mp+H,"body":mp+H}},
      {"type":"UpdateRagdollAnchors"},
      # bullets and debris kill or infect through the controller
      {"type":"ObstacleCollision"},
    ]
    if isCop:
        g = mp+S+"/Gun"
        comps.append({"type":"ShootingBehaviour","fields":{"shootingTiming":SHOOTING_TIMING,
            "shotSpot":g+"/ShotSpot","baseSpot":g+"/BaseSpot","shells":g+"/Shells"}})
        # an arrow at the screen's edge while the cop is out of view (switched off while it sleeps,
        # removed when it dies)
        comps.append({"type":"OffscreenTarget","fields":{"shape":"Arrow","color":[0.35,0.6,1,1],"icon":"UI/IconCop","height":1.2}})
    return {"name":name,"tag":tag,"layer":layer,"components":comps,"children":[
        model,
        {"name":"CheckFall","position":[0,0.1,0]},
        {"name":"PlusOne","active":False,"position":[0,2.0,0],"components":[{"type":"SpriteRenderer","fields":{"color":[0,1,0,1]}}]},
    ]}

# The cop's gun, held at the chest on the spine so that the barrel points where the body faces (the
# AI turns the whole body toward its target): at the shot the bullet leaves ShotSpot along
# BaseSpot -> ShotSpot. The muzzle is ahead of the cop's own capsule (radius 0.3).
SHOOTING_TIMING = 1.0
def gun():
    return {"name":"Gun","position":[0.06,0.32,0.33],"components":[
        {"type":"MeshRenderer","fields":{"shape":"Box","size":[0.07,0.11,0.34],"center":[0,0,0.1],
            "sharedMaterials":[{"asset":"Materials/Gun"}]}}],
      "children":[
        {"name":"BaseSpot","position":[0,0.02,-0.05]},
        {"name":"ShotSpot","position":[0,0.02,0.29]},
        # ejected to the cop's right
        {"name":"Shells","position":[0.04,0.04,0.05],"rotation":[-30,90,0],"components":[{"type":"ParticleSystem","fields":{
            "playOnAwake":False,"duration":0.1,"loop":False,"emissionRate":0,"burstCount":1,"startLifetime":0.7,
            "startSpeed":2.5,"startSize":0.05,"startColor":[1,0.78,0.3,1],"maxParticles":8,"gravityModifier":1.0,
            "shape":"Cone","shapeAngle":15,"shapeRadius":0.01}}]}]}

def animator(isCop):
    P = lambda n,t,d=None: {"name":n,"type":t, **({"defaultFloat":d} if d is not None else {})}
    params=[P("IdleAnim","Float"),P("RunAnim","Float"),P("JumpAnim","Float"),P("FallAnim","Float"),P("AttackAnim","Float"),
            P("Moving","Bool"),P("Falling","Bool"),P("Flying","Bool"),P("Climbing","Bool"),P("Jump","Trigger"),P("Attack","Trigger")]
    pre = 'Cop' if isCop else 'Character'
    def st(n, clip, speed=1): return {"name":n,"motion":{"asset":"Animations/"+clip},"speed":speed}
    states=[st("Idle","Idle"),st("Run","Run"),st("Roll","Roll"),st("Jumps","Jump"),st("Fall","Fall"),
            st("Fly","Fly"),st("Climb","Climb"),st("Attack","CopAttack" if isCop else "Attack"),st("Agony","Agony"),
            st("ZombieStandUpBack","StandUpBack"),st("ZombieStandUpFront","StandUpFront")]
    C=lambda m,p,t=0: {"mode":m,"parameter":p,"threshold":t}
    def T(f,t,conds=[],exit=False,et=1,dur=0.15,self_=False):
        d={"from":f,"to":t,"conditions":conds,"duration":dur}
        if exit: d["hasExitTime"]=True; d["exitTime"]=et
        if self_: d["canTransitionToSelf"]=True
        return d
    if isCop:
        # The AI plays "Attack" (the shot) by name with AttackAnim 2; the bite of a cop turned zombie
        # (AttackAnim 0..1) takes the bite clip, so a turned cop never fires.
        states.append(st("Bite","Attack"))
        attack=[T("Any","Attack",[C("If","Attack"),C("Greater","AttackAnim",1.5)],dur=0.1,self_=True),
                T("Any","Bite",[C("If","Attack"),C("Less","AttackAnim",1.5)],dur=0.1,self_=True),
                T("Bite","Idle",[],exit=True,et=1)]
    else:
        attack=[T("Any","Attack",[C("If","Attack")],dur=0.1,self_=True)]
    tr=[T("Any","Jumps",[C("If","Jump")],dur=0.1,self_=True)]+attack+[
        T("Any","Fly",[C("If","Flying")],dur=0.2),
        T("Any","Climb",[C("If","Climbing")],dur=0.2),
        T("Fly","Idle",[C("IfNot","Flying")]),
        T("Climb","Idle",[C("IfNot","Climbing")]),
        T("Idle","Fall",[C("If","Falling")]),T("Run","Fall",[C("If","Falling")]),T("Roll","Fall",[C("If","Falling")]),
        T("Fall","Idle",[C("IfNot","Falling")]),
        T("Jumps","Fall",[C("If","Falling")],exit=True,et=0.9),
        T("Jumps","Idle",[],exit=True,et=1),
        T("Idle","Run",[C("If","Moving"),C("Less","RunAnim",5)]),
        T("Idle","Roll",[C("If","Moving"),C("Greater","RunAnim",5)]),
        T("Run","Roll",[C("Greater","RunAnim",5)]),
        T("Roll","Run",[C("Less","RunAnim",5)]),
        T("Run","Idle",[C("IfNot","Moving")]),
        T("Roll","Idle",[C("IfNot","Moving")]),
        T("Attack","Idle",[],exit=True,et=1),
        T("Agony","Idle",[],exit=True,et=1,dur=0.25),
        T("ZombieStandUpBack","Idle",[],exit=True,et=1,dur=0.2),
        T("ZombieStandUpFront","Idle",[],exit=True,et=1,dur=0.2)]
    return {"type":"Animator","fields":{"parameters":params,"states":states,"defaultState":"Idle","transitions":tr}}

# ---- clips: keys per bone as (time, [ex,ey,ez])
UAL=S+'/UpperArm.L'; LAL=UAL+'/LowerArm.L'; UAR=S+'/UpperArm.R'; LAR=UAR+'/LowerArm.R'
ULL=H+'/UpperLeg.L'; LLL=ULL+'/LowerLeg.L'; ULR=H+'/UpperLeg.R'; LLR=ULR+'/LowerLeg.R'
def clip(name, length, loop, curves, root=None, events=None):
    f={"length":length,"isLooping":loop,"rotationCurves":[{"path":p,"keys":[{"time":t,"value":v} for t,v in ks]} for p,ks in curves.items()]}
    if root: f["rootOffsetCurve"]=[{"time":t,"value":v} for t,v in root]
    # events: (time, function) or (time, function, int parameter)
    if events: f["events"]=[{"time":e[0],"functionName":e[1], **({"intParameter":e[2]} if len(e)>2 else {})} for e in events]
    dump(f'{A}/Animations/{name}.json', {"type":"AnimationClip","fields":f})

def cyc(length, amp, phase=0.0, base=0.0, axis=0, n=8):
    ks=[]
    for i in range(n+1):
        t=length*i/n; a=base+amp*math.sin(2*math.pi*i/n+phase)
        v=[0,0,0]; v[axis]=round(a,2); ks.append((round(t,4),v))
    return ks
def knee(length, amp, phase, n=8):
    # knees only bend backward (positive x): half-wave rectified swing
    ks=[]
    for i in range(n+1):
        t=length*i/n; a=max(0.0, amp*math.sin(2*math.pi*i/n+phase))+5
        ks.append((round(t,4),[round(a,2),0,0]))
    return ks
PI=math.pi
clip("Idle",2,True,{S:cyc(2,2),HD:cyc(2,4,PI/2,axis=1),UAL:cyc(2,3,0,base=0,axis=2),UAR:cyc(2,-3,0,axis=2)})
r=0.6
clip("Run",r,True,{H:[(0,[8,0,0]),(r,[8,0,0])],S:[(0,[10,0,0]),(r,[10,0,0])],
    ULL:cyc(r,40),ULR:cyc(r,40,PI),LLL:knee(r,60,PI),LLR:knee(r,60,0),
    UAL:cyc(r,45,PI),UAR:cyc(r,45),LAL:[(0,[-40,0,0]),(r,[-40,0,0])],LAR:[(0,[-40,0,0]),(r,[-40,0,0])]})
r=0.45
clip("Roll",r,True,{S:[(0,[45,0,0]),(r,[45,0,0])],HD:[(0,[-35,0,0]),(r,[-35,0,0])],
    ULL:cyc(r,55,base=-20),ULR:cyc(r,55,PI,base=-20),LLL:knee(r,80,PI),LLR:knee(r,80,0),
    UAL:cyc(r,60,PI,base=-50),UAR:cyc(r,60,base=-50)})
clip("Jump",0.6,False,{ULL:[(0,[0,0,0]),(0.2,[-70,0,0]),(0.6,[-20,0,0])],ULR:[(0,[0,0,0]),(0.2,[-70,0,0]),(0.6,[-20,0,0])],
    LLL:[(0,[0,0,0]),(0.2,[90,0,0]),(0.6,[30,0,0])],LLR:[(0,[0,0,0]),(0.2,[90,0,0]),(0.6,[30,0,0])],
    UAL:[(0,[0,0,0]),(0.2,[-160,0,-20]),(0.6,[-120,0,-20])],UAR:[(0,[0,0,0]),(0.2,[-160,0,20]),(0.6,[-120,0,20])]})
# a long fall sometimes ends in a tumble: one time in ten per half second of falling
clip("Fall",0.5,True,{UAL:cyc(0.5,25,base=-150,axis=0),UAR:cyc(0.5,25,PI,base=-150,axis=0),
    ULL:cyc(0.5,20,0,base=-15),ULR:cyc(0.5,20,PI,base=-15),S:[(0,[-10,0,0]),(0.5,[-10,0,0])]},events=[(0.45,"Ragdoll",10)])
clip("Fly",1,True,{UAL:cyc(1,30,0,base=-80,axis=2),UAR:cyc(1,-30,0,base=80,axis=2),S:[(0,[20,0,0]),(1,[20,0,0])],
    ULL:[(0,[15,0,0]),(1,[15,0,0])],ULR:[(0,[15,0,0]),(1,[15,0,0])]})
clip("Climb",0.8,True,{UAL:cyc(0.8,35,0,base=-150),UAR:cyc(0.8,35,PI,base=-150),ULL:cyc(0.8,35,PI,base=-40),ULR:cyc(0.8,35,0,base=-40),
    LLL:knee(0.8,60,0),LLR:knee(0.8,60,PI)})
# a bite: both arms reach forward and snap down, head lunges
clip("Attack",0.5,False,{UAL:[(0,[0,0,0]),(0.15,[-110,0,0]),(0.3,[-70,0,0]),(0.5,[0,0,0])],UAR:[(0,[0,0,0]),(0.15,[-110,0,0]),(0.3,[-70,0,0]),(0.5,[0,0,0])],
    S:[(0,[0,0,0]),(0.2,[25,0,0]),(0.5,[0,0,0])],HD:[(0,[0,0,0]),(0.2,[20,0,0]),(0.5,[0,0,0])]})
# the cop brings its right arm up to the gun at its chest, fires, lowers the arm. The AI restarts the
# clip at a random moment of its first half while the gun is ready, so the arm is up almost at once and
# stays up past the shot; the spine stays straight so that the barrel points where the body faces.
clip("CopAttack",0.8,False,{UAR:[(0,[0,0,0]),(0.08,[-80,-25,0]),(0.55,[-80,-25,0]),(0.8,[0,0,0])],
    LAR:[(0,[0,0,0]),(0.08,[-20,0,0]),(0.55,[-20,0,0]),(0.8,[0,0,0])],S:[(0,[0,0,0]),(0.8,[0,0,0])]},events=[(0.3,"Shoot")])
# twitching agony after turning
clip("Agony",1.2,False,{S:[(0,[30,0,0]),(0.3,[40,10,0]),(0.6,[25,-10,0]),(0.9,[35,10,0]),(1.2,[0,0,0])],
    HD:[(0,[30,0,20]),(0.2,[-20,0,-25]),(0.4,[30,0,25]),(0.6,[-20,0,-20]),(0.9,[20,0,10]),(1.2,[0,0,0])],
    UAL:[(0,[-60,0,-30]),(0.3,[-20,0,-60]),(0.6,[-70,0,-20]),(0.9,[-30,0,-50]),(1.2,[0,0,0])],
    UAR:[(0,[-60,0,30]),(0.3,[-20,0,60]),(0.6,[-70,0,20]),(0.9,[-30,0,50]),(1.2,[0,0,0])]})
# stand-ups: the body starts lying (hips turned 90 degrees, model lowered to the ground) and rises
L=1.5
clip("StandUpBack",L,False,{H:[(0,[-90,0,0]),(0.5,[-60,0,0]),(1.0,[-20,0,0]),(L,[0,0,0])],
    S:[(0,[0,0,0]),(0.5,[40,0,0]),(1.0,[30,0,0]),(L,[0,0,0])],
    ULL:[(0,[0,0,0]),(0.5,[-80,0,0]),(1.0,[-60,0,0]),(L,[0,0,0])],ULR:[(0,[0,0,0]),(0.5,[-80,0,0]),(1.0,[-60,0,0]),(L,[0,0,0])],
    LLL:[(0,[0,0,0]),(0.5,[110,0,0]),(1.0,[70,0,0]),(L,[5,0,0])],LLR:[(0,[0,0,0]),(0.5,[110,0,0]),(1.0,[70,0,0]),(L,[5,0,0])],
    UAL:[(0,[0,0,-20]),(0.4,[40,0,-20]),(0.9,[-30,0,-10]),(L,[0,0,0])],UAR:[(0,[0,0,20]),(0.4,[40,0,20]),(0.9,[-30,0,10]),(L,[0,0,0])]},
    root=[(0,[0,-0.8,0]),(0.5,[0,-0.6,0]),(1.0,[0,-0.25,0]),(L,[0,0,0])])
clip("StandUpFront",L,False,{H:[(0,[90,0,0]),(0.5,[70,0,0]),(1.0,[30,0,0]),(L,[0,0,0])],
    S:[(0,[0,0,0]),(0.5,[-10,0,0]),(1.0,[10,0,0]),(L,[0,0,0])],
    ULL:[(0,[0,0,0]),(0.5,[-100,0,0]),(1.0,[-70,0,0]),(L,[0,0,0])],ULR:[(0,[0,0,0]),(0.5,[-30,0,0]),(1.0,[-50,0,0]),(L,[0,0,0])],
    LLL:[(0,[0,0,0]),(0.5,[110,0,0]),(1.0,[70,0,0]),(L,[5,0,0])],LLR:[(0,[0,0,0]),(0.5,[90,0,0]),(1.0,[70,0,0]),(L,[5,0,0])],
    UAL:[(0,[-170,0,0]),(0.4,[-90,0,0]),(0.9,[-30,0,0]),(L,[0,0,0])],UAR:[(0,[-170,0,0]),(0.4,[-90,0,0]),(0.9,[-30,0,0]),(L,[0,0,0])]},
    root=[(0,[0,-0.8,0]),(0.5,[0,-0.6,0]),(1.0,[0,-0.25,0]),(L,[0,0,0])])

civ = build_template("Civilian","Enemy","Enemy","Civilian",[0.95,0.78,0.62,1],False)
cop = build_template("Cop","Enemy","Enemy","Cop",[0.15,0.25,0.75,1],True)
for n,t in (("Civilian",civ),("Cop",cop)):
    s=json.dumps(t, indent=1).replace('"FREEZE_ROT"', '112')
    open(f'{A}/Prefabs/{n}.json','w').write(s+'\n')

def effect(name, color, rate, burst, speed, size, life, shape="Cone", angle=25, radius=0.2, grav=0.5):
    dump(f'{A}/Prefabs/{name}.json', {"name":name,"components":[{"type":"ParticleSystem","fields":{
        "playOnAwake":True,"duration":0.5,"loop":False,"emissionRate":rate,"burstCount":burst,"startLifetime":life,
        "startSpeed":speed,"startSize":size,"startColor":color,"maxParticles":64,"gravityModifier":grav,
        "shape":shape,"shapeAngle":angle,"shapeRadius":radius}}]})
effect("JumpEffect",[0.8,0.75,0.65,0.8],0,10,2.5,0.15,0.4,"Cone",35,0.25,0.3)
effect("JumpImpactEffect",[0.8,0.75,0.65,0.8],0,16,3,0.2,0.5,"Cone",70,0.35,0.3)
effect("DeathEffectCop",[0.7,0.0,0.0,1],0,24,3.5,0.12,0.6,"Sphere",0,0.3,1.0)
effect("DeathEffectZombie",[0.25,0.8,0.15,1],0,30,3.0,0.15,0.7,"Sphere",0,0.3,0.8)
effect("ShootEffect",[1.0,0.85,0.35,1],0,14,5.0,0.12,0.12,"Sphere",0,0.05,0.0)
effect("HitEffect",[0.85,0.8,0.7,1],0,12,3.5,0.08,0.35,"Sphere",0,0.05,1.0)

# The bullet: launched by one impulse of Bullet.FORCE (80), so it leaves the gun at 80 / mass = 32
# units per second; its rotation is held while it flies (the bullet turns itself along its path) and
# freed at its first contact.
dump(f'{A}/Prefabs/Bullet.json', {"name":"Bullet","tag":"Bullet","layer":"Bullet","components":[
    {"type":"Rigidbody","fields":{"mass":2.5,"drag":0,"angularDrag":0.05,"useGravity":True,"isKinematic":False,
        "constraints":112}},
    {"type":"SphereCollider","fields":{"radius":0.06}},
    {"type":"MeshRenderer","fields":{"shape":"Box","size":[0.06,0.06,0.2],
        "sharedMaterials":[{"asset":"Materials/Brass"}]}},
    {"type":"Bullet"}]})
