"""Particle descriptions: an emitter's settings as an XML property list.

Sizes, speeds and positions are design points, so one description serves
every set; only an embedded texture differs between sets.
"""

import base64
import gzip
import plistlib

# Every key the engine reads, with a neutral value; the manifest overrides them.
DEFAULTS = {
    "maxParticles": 40, "duration": 0.15, "emitterType": 0,
    "particleLifespan": 0.6, "particleLifespanVariance": 0.2,
    "angle": 90.0, "angleVariance": 180.0, "speed": 120.0, "speedVariance": 40.0,
    "gravityx": 0.0, "gravityy": 0.0,
    "radialAcceleration": 0.0, "radialAccelVariance": 0.0,
    "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0,
    "sourcePositionVariancex": 4.0, "sourcePositionVariancey": 4.0,
    "startParticleSize": 14.0, "startParticleSizeVariance": 4.0,
    "finishParticleSize": 4.0, "finishParticleSizeVariance": 2.0,
    "rotationStart": 0.0, "rotationStartVariance": 0.0, "rotationEnd": 0.0, "rotationEndVariance": 0.0,
    "startColorRed": 1.0, "startColorGreen": 1.0, "startColorBlue": 1.0, "startColorAlpha": 1.0,
    "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.0, "startColorVarianceBlue": 0.0,
    "startColorVarianceAlpha": 0.0,
    "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0, "finishColorAlpha": 0.0,
    "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0, "finishColorVarianceBlue": 0.0,
    "finishColorVarianceAlpha": 0.0,
    "maxRadius": 0.0, "maxRadiusVariance": 0.0, "minRadius": 0.0,
    "rotatePerSecond": 0.0, "rotatePerSecondVariance": 0.0,
    "blendFuncSource": 770, "blendFuncDestination": 1,
}

INTEGER_KEYS = {"maxParticles", "emitterType", "blendFuncSource", "blendFuncDestination"}


def describe(entry, embedded_png=None):
    """The plist document (bytes) for a manifest particle entry."""
    doc = {}
    for key, value in DEFAULTS.items():
        v = entry["emitter"].get(key, value)
        doc[key] = int(v) if key in INTEGER_KEYS else float(v)
    unknown = sorted(set(entry["emitter"]) - set(DEFAULTS))
    if unknown:
        raise ValueError("%s: unknown emitter keys %s" % (entry["name"], ", ".join(unknown)))
    # A finite burst emits its whole pool within its duration rather than one life's share of it.
    if doc["duration"] > 0 and doc["particleLifespan"] > 0:
        doc["emissionRate"] = doc["maxParticles"] / min(doc["duration"], doc["particleLifespan"])
    doc["configName"] = entry["name"][:-len(".plist")]
    doc["textureFileName"] = entry["texture"]
    if embedded_png is not None:
        # mtime 0 keeps the gzip header, and so the file, the same on every run.
        doc["textureImageData"] = base64.b64encode(gzip.compress(embedded_png, 9, mtime=0)).decode("ascii")
    return plistlib.dumps(doc, fmt=plistlib.FMT_XML, sort_keys=True)
