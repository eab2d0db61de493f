#!/usr/bin/env python3
"""The servers' side of the message protocol, for tests.

Python 3 standard library only. Speaks the wire format (varints, tags,
length-delimited fields, every singular field always written, a negative
int32 as a 5-byte varint), the 16-byte envelope, the XOR scrambler and the M9
codec. Keys come from the bundle's defaults file, section [ServerCodec].

Command line (hex in the arguments, one line of hex out per result):
  vqproto.py sample CLASS...               -> hex of each class's deterministic sample
  vqproto.py reencode CLASS HEX...         -> hex after decoding and encoding again, per pair
  vqproto.py dump CLASS HEX                -> JSON of the decoded fields
  vqproto.py open-request OP HEX           -> hex of the request body (decoded)
  vqproto.py make-reply OP HEX [--gzip] [--enc plain|xor|m9] [--seed N]
                                           -> hex of a reply envelope around the body
  vqproto.py xor-encode HEX | xor-decode HEX | m9-encode KEYNAME HEX [--seed N]
  vqproto.py m9-decode KEYNAME HEX          (KEYNAME: encode, decode or default)
Errors print a line on stderr and exit with status 1.
"""

import gzip
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULTS = os.path.join(HERE, "..", "..", "res", "Brisenda", "setting", "defsetting.ini")


class ProtoError(Exception):
    pass


# ---------------------------------------------------------------- keys

def load_keys(path=DEFAULTS):
    section, values = None, {}
    with open(path, encoding="utf-8-sig") as f:
        for raw in f:
            line = raw.strip()
            if not line or line[0] in "#;":
                continue
            if line.startswith("["):
                section = line[1:line.index("]")] if "]" in line else section
                continue
            if section == "ServerCodec" and "=" in line:
                k, v = line.split("=", 1)
                values[k.strip()] = v.strip()
    keys = {
        "xor": bytes.fromhex(values["XorKey"]),
        "default": values["M9DefaultKey"].encode(),
        "decode": values["M9DecodeKey"].encode(),
        "encode": values["M9EncodeKey"].encode(),
        "derive": bytes.fromhex(values["M9Derive"]),
    }
    if len(keys["xor"]) != 8 or len(keys["derive"]) != 4:
        raise ProtoError("bad key lengths")
    for name in ("default", "decode", "encode"):
        if len(keys[name]) != 16:
            raise ProtoError("M9 key text %s is not 16 characters" % name)
    return keys


# ---------------------------------------------------------------- codecs

def xor_encode(data, keys):
    key = keys["xor"]
    out, x = bytearray(), 0
    for i, b in enumerate(data):
        out.append(b ^ key[i % 8])
        x ^= b
    out += bytes([x ^ key[0], x ^ key[1]])
    return bytes(out)


def xor_decode(data, keys):
    if len(data) <= 1:
        raise ProtoError("xor: too short")
    key = keys["xor"]
    out, x = bytearray(), 0
    for i, b in enumerate(data[:-2]):
        p = b ^ key[i % 8]
        out.append(p)
        x ^= p
    if data[-2] != x ^ key[0] or data[-1] != x ^ key[1]:
        raise ProtoError("xor: check bytes")
    return bytes(out)


def _m9_key(text, keys):
    if len(text) < 16:
        text = keys["default"]
    return bytearray(text[:8]), bytes(text[8:16])


def _m9_step(k, s, seed, keys):
    s3, s2, s1, s0 = seed
    a = keys["derive"]
    t = (s3, s2, s1, s0, (s3 + a[0]) % 256, (s2 + a[1]) % 256, (s1 + a[2]) % 256, (s0 + a[3]) % 256)
    for j in range(8):
        k[j] = (k[j] + s[j] + t[j]) % 256


def m9_encode(data, key_text, keys, seed=None, mode=5):
    if seed is None:
        seed = (int(time.time() * 1e6) * 2654435761) & 0xFFFFFFFF
    sb = bytes([(seed >> 24) & 255, (seed >> 16) & 255, (seed >> 8) & 255, seed & 255])
    k, s = _m9_key(key_text, keys)
    out, x = bytearray(b"m90" + bytes([mode]) + sb), 0
    for i, b in enumerate(data):
        if i % 8 == 0:
            _m9_step(k, s, sb, keys)
        out.append(b ^ k[i % 8])
        x ^= b
    out += bytes([x ^ k[0], x ^ k[1]])
    return bytes(out)


def m9_decode(data, key_text, keys):
    if len(data) < 10 or data[:3] != b"m90":
        if len(data) < 2:
            raise ProtoError("m9: bad input")
        return xor_decode(data, keys)
    k, s = _m9_key(key_text, keys)
    sb = data[4:8]
    out, x = bytearray(), 0
    for i, b in enumerate(data[8:-2]):
        if i % 8 == 0:
            _m9_step(k, s, sb, keys)
        p = b ^ k[i % 8]
        out.append(p)
        x ^= p
    if data[-2] != x ^ k[0] or data[-1] != x ^ k[1]:
        raise ProtoError("m9: check bytes")
    return bytes(out)


# ---------------------------------------------------------------- wire format

def put_varint(value):
    value &= 0xFFFFFFFF
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def get_varint(data, pos):
    result, shift = 0, 0
    for i in range(10):
        if pos >= len(data):
            raise ProtoError("varint runs past the end")
        b = data[pos]
        pos += 1
        if shift < 32:
            result |= (b & 0x7F) << shift
        shift += 7
        if b < 0x80:
            return result & 0xFFFFFFFF, pos
    raise ProtoError("varint longer than 10 bytes")


def signed32(u):
    return u - (1 << 32) if u & 0x80000000 else u


# Field tables: (number, name, type, label); type is "int32", "bool",
# "string", "bytes" or a class name; label "req", "opt" or "rep".
S, B, I, BOOL = "string", "bytes", "int32", "bool"
TABLES = {
    "PackInfo": [(n + 1, name, S, "req" if n < 7 else "opt") for n, name in enumerate(
        ["sn", "fr", "ver", "bid", "pfid", "bseq", "ch", "prd", "lang", "btype", "bmode", "pver"])],
    "MobleInfo": [(1, "imei", S, "opt"), (2, "ua", S, "opt"), (3, "width", I, "opt"), (4, "height", I, "opt"),
                  (5, "imsi", S, "opt"), (6, "sms_no", S, "opt"), (7, "rms_size", S, "opt")],
    "GpsInfo": [(1, "lat", I, "req"), (2, "lon", I, "req")],
    "LbsInfo": [(1, "mnc", S, "req"), (2, "mcc", S, "req"), (3, "lac", I, "req"), (4, "cid1", I, "opt"),
                (5, "cid2", I, "opt"), (6, "cid3", I, "opt")],
    "KeyValue": [(1, "key", S, "req"), (2, "value", S, "req")],
    "MarloParam": [(1, "pack_info", "PackInfo", "opt"), (2, "mobile_info", "MobleInfo", "opt"),
                   (3, "ext_param", S, "opt"), (4, "res_state", "KeyValue", "rep"), (5, "pop_flag", I, "opt"),
                   (6, "key_value", "KeyValue", "rep"), (7, "lbs_info", "LbsInfo", "opt"),
                   (8, "gps_info", "GpsInfo", "opt"), (9, "zip_capable", I, "opt"), (10, "cp_param", S, "opt")],
    "UsData": [(1, "items", "UsItem", "rep"), (2, "us_url_next", S, "opt"), (3, "sn", S, "opt"), (4, "dn", S, "opt"),
               (5, "ext_param", S, "opt"), (6, "cp_param", S, "opt"), (7, "st_flag", I, "opt"),
               (8, "url_cmd", "UrlCmd", "opt"), (9, "key_value", "KeyValue", "rep")],
    "UsItem": [(1, "res_code", S, "req"), (2, "sum_info", S, "req"), (3, "recycle", I, "req"),
               (4, "save_flag", I, "req"), (5, "zip_flag", I, "req"), (6, "enc_flag", I, "req"),
               (7, "msg_type", S, "opt"), (8, "res_data", B, "opt")],
    "UrlCmd": [(1, "method", S, "req"), (2, "para1", S, "opt"), (3, "upload_url", S, "opt")],
    "Xhtml2": [(1, "ptext", S, "req"), (2, "pimgs", "PageImg", "rep"), (3, "ptitle", S, "opt")],
    "SideBar": [(1, "items", "LinkItem", "rep")],
    "SearchSite": [(1, "items", "LinkItem", "rep")],
    "NewDownloadAd": [(1, "ad_attrs", "KeyValue", "rep"), (2, "items", "NewAdItem", "rep")],
    "VqParam": [(1, "items", "ParamItem", "rep")],
    "ResList": [(1, "items", "UsDef", "rep")],
    "CmdDef": [(1, "items", "CmdDefItem", "rep")],
    "ResAppStore": [(1, "status", I, "req"), (2, "url", S, "opt"), (3, "items", "AppItem", "rep")],
    "UnMessages": [(1, "msg", "UnMessage", "rep")],
    "AsMsgCounts": [(1, "msg_count", "AsMsgCount", "rep")],
    "XqMsg": [(1, "msg_count", I, "req")],
    "sl": [(1, "items", "AdItem", "rep")],
    "PubParamData": [(1, "items", "PubParamItem", "rep")],
    "PageImg": [(1, "iname", S, "req"), (2, "idata", B, "req"), (3, "width", I, "opt"), (4, "height", I, "opt")],
    "LinkItem": [(1, "lkname", S, "req"), (2, "lkurl", S, "req"), (3, "lkdata", B, "req")],
    "NewAdItem": [(1, "ad_attrs", "KeyValue", "rep"), (2, "page", "Xhtml2", "req")],
    "ParamItem": [(1, "ptype", S, "opt"), (2, "pname", S, "req"), (3, "pvalue", S, "req")],
    "UsDef": [(1, "us_name", S, "req"), (2, "us_url", S, "req"), (3, "recycle", I, "opt"), (4, "init", I, "opt"),
              (5, "req_list", S, "opt")],
    "CmdDefItem": [(1, "cmd_name", S, "req"), (2, "cmd_url", S, "req"), (3, "http_method", S, "req"),
                   (4, "http_param", B, "opt")],
    "AppItem": [(1, "app_id", I, "req"), (2, "type", I, "req"), (3, "delete", BOOL, "req"), (4, "name", S, "req"),
                (5, "url", S, "req"), (6, "sum_info", S, "opt"), (7, "icon_type", I, "req"),
                (8, "icon_id", B, "opt"), (9, "icon", B, "opt")],
    "UnMessage": [(1, "type", I, "req"), (2, "body", B, "req")],
    "AsMsgCount": [(1, "app_id", I, "req"), (2, "count", I, "req")],
    "AdItem": [(1, "ad_name", S, "req"), (2, "ad_url", S, "req"), (3, "file_name", S, "req"),
               (4, "ad_logo", B, "req"), (5, "offtime", I, "opt")],
    "PubParamItem": [(1, "code", S, "req"), (2, "val", S, "req"), (3, "doms", S, "opt")],
    "ReqAppStore": [(1, "app_id", S, "req"), (2, "pack_info", "PackInfo", "req"), (3, "mobile_info", "MobleInfo", "req")],
    # URL safety: request kind 140, response kind 141.
    "URLSafeRequest": [(1, "pack_info", "PackInfo", "req"), (2, "caller", B, "req"), (3, "request_id", B, "opt"),
                       (4, "request_type", I, "req"), (5, "language", I, "opt"), (6, "web_url", B, "req"),
                       (7, "web_name", B, "opt"), (8, "extra_info", B, "opt")],
    "URLSafeResponse": [(1, "scan_result", I, "req"), (2, "request_id", B, "req"), (3, "web_url", B, "req"),
                        (4, "special", I, "opt")],
    # Upgrade check.
    "UpgParam": [(1, "pack_info", "PackInfo", "req"), (2, "mobile_info", "MobleInfo", "req"), (3, "upd_type", I, "req"),
                 (4, "target_prod", I, "req"), (5, "key_val", "KeyValue", "rep"), (6, "target_product", S, "req")],
    "UpgRet": [(1, "upd_rst", I, "req"), (2, "upd_msg", S, "req"), (3, "url_type", I, "req"), (4, "url1", S, "req"),
               (5, "url2", S, "req"), (6, "plus", S, "opt"), (7, "content", S, "opt"), (8, "version", S, "opt"),
               (9, "description", S, "opt")],
    # Navigation icons: request kind 0x61, response kind 0x62.
    "NaviIconRequest": [(1, "pack_info", "PackInfo", "req"), (2, "mobile_info", "MobleInfo", "req"),
                        (3, "img_width", I, "req"), (4, "img_height", I, "req"), (5, "format", B, "req"),
                        (6, "url", B, "rep")],
    "NaviIconResponse": [(1, "icons", "NaviIconData", "rep")],
    "NaviIconData": [(1, "img_width", I, "opt"), (2, "img_height", I, "opt"), (3, "format", B, "opt"),
                     (4, "url", B, "req"), (5, "img_data", B, "req")],
    # Statistics upload: SyncData, bare, inside SyncMsg.
    "Browser": [(1, "req_url", S, "req"), (2, "req_num", I, "req"), (3, "url_type", S, "opt"), (4, "url_ext", S, "opt")],
    "SyncData": [(1, "pack_info", "PackInfo", "req"), (2, "mobile_info", "MobleInfo", "req"),
                 (3, "lbs_info", "LbsInfo", "opt"), (4, "cp_param", S, "opt"), (5, "br_f", "Browser", "rep"),
                 (6, "br_as", "Browser", "rep"), (7, "br_a", "Browser", "rep"), (8, "ext_attr", "KeyValue", "rep")],
    "SyncMsg": [(1, "sn", S, "req"), (2, "sync_no", S, "req"), (3, "zip_flag", I, "req"), (4, "enc_flag", I, "req"),
                (5, "sync_data", B, "req")],
}
DEFAULTS_BY_CLASS = {"MarloParam": {"zip_capable": 1}, "UpgParam": {"upd_type": 1}, "UpgRet": {"upd_rst": -1}}


def wire_type(ftype):
    return 0 if ftype in (I, BOOL) else 2


def default_message(cls):
    msg = {}
    for number, name, ftype, label in TABLES[cls]:
        if label == "rep":
            msg[name] = []
        elif ftype == I:
            msg[name] = DEFAULTS_BY_CLASS.get(cls, {}).get(name, 0)
        elif ftype == BOOL:
            msg[name] = False
        elif ftype in (S, B):
            msg[name] = b""
        else:
            msg[name] = default_message(ftype)
    return msg


def _encode_value(ftype, value):
    if ftype == I:
        return put_varint(value)
    if ftype == BOOL:
        return b"\x01" if value else b"\x00"
    body = bytes(value) if ftype in (S, B) else encode(ftype, value)
    return put_varint(len(body)) + body


def encode(cls, msg):
    full = default_message(cls)
    full.update(msg)
    out = bytearray()
    for number, name, ftype, label in TABLES[cls]:
        values = full[name] if label == "rep" else [full[name]]
        for v in values:
            out += put_varint((number << 3) | wire_type(ftype))
            out += _encode_value(ftype, v)
    return bytes(out)


def decode(cls, data, into=None):
    msg = into if into is not None else default_message(cls)
    fields = {f[0]: f for f in TABLES[cls]}
    pos = 0
    while pos < len(data):
        if data[pos] == 0:
            break
        tag, pos = get_varint(data, pos)
        number, wt = tag >> 3, tag & 7
        field = fields.get(number)
        if field is None or wire_type(field[2]) != wt:
            if wt == 0:
                _, pos = get_varint(data, pos)
            elif wt == 2:
                n, pos = get_varint(data, pos)
                if n > len(data) - pos:
                    raise ProtoError("length past the end")
                pos += n
            elif wt == 5:
                if len(data) - pos < 4:
                    raise ProtoError("fixed32 past the end")
                pos += 4
            else:
                raise ProtoError("wire type %d" % wt)
            continue
        _, name, ftype, label = field
        if ftype == I:
            u, pos = get_varint(data, pos)
            value = signed32(u)
        elif ftype == BOOL:
            u, pos = get_varint(data, pos)
            value = u != 0
        else:
            n, pos = get_varint(data, pos)
            if n > len(data) - pos:
                raise ProtoError("length past the end")
            chunk = data[pos:pos + n]
            pos += n
            if ftype in (S, B):
                value = bytes(chunk)
            elif label == "rep":
                value = decode(ftype, chunk)
            else:
                decode(ftype, chunk, msg[name])  # a repeated singular message merges
                continue
        if label == "rep":
            msg[name].append(value)
        else:
            msg[name] = value
    return msg


def sample(cls, suffix=""):
    """Every field set. A string is "Class.field" plus the suffix, an int32 is
    number * 1000 (negative for even numbers) plus the element index, a bool is
    true; repeated fields get two elements, element k adding "#k" to the suffix."""
    msg = {}
    for number, name, ftype, label in TABLES[cls]:
        def one(k, sfx):
            if ftype == I:
                v = number * 1000 + k
                return -v if number % 2 == 0 else v
            if ftype == BOOL:
                return True
            if ftype in (S, B):
                return ("%s.%s%s" % (cls, name, sfx)).encode()
            return sample(ftype, sfx)
        if label == "rep":
            msg[name] = [one(k, "%s#%d" % (suffix, k)) for k in range(2)]
        else:
            msg[name] = one(0, suffix)
    return msg


def to_json(value):
    if isinstance(value, bytes):
        return value.decode("latin-1")
    if isinstance(value, dict):
        return {k: to_json(v) for k, v in value.items()}
    if isinstance(value, list):
        return [to_json(v) for v in value]
    return value


# ---------------------------------------------------------------- envelope

# Requests as the client sends them: byte 0..3 and the body encoding.
REQUESTS = {
    "usquery": (0x5B, 0x00, 0x0B, 0xC6, "m9"),
    "stats": (0x5D, 0x00, 0x0B, 0xCA, "m9"),
    "upgrade": (0x5F, 0x00, 0x01, 0xCE, "xor"),
    "naviicon": (0x61, 0x00, 0x00, 0x00, "plain"),
    "safe140": (0x8C, 0x00, 0x01, 0x00, "xor"),
    "safe142": (0x8E, 0x00, 0x01, 0x00, "xor"),
    "appstore": (0x41, 0x53, 0x00, 0x01, "m9"),
}
# Reply kind bytes.
REPLIES = {"usquery": 0x5C, "upgrade": 0x60, "naviicon": 0x62, "safe141": 0x8D, "appstore": None}


def open_request(op, data, keys):
    b0, b1, b2, b3, enc = REQUESTS[op]
    if len(data) < 16 or tuple(data[:4]) != (b0, b1, b2, b3) or any(data[4:16]):
        raise ProtoError("bad request header")
    body = data[16:]
    if enc == "m9":
        # The client encodes with its encoding key text.
        return m9_decode(body, keys["encode"], keys)
    if enc == "xor":
        return xor_decode(body, keys)
    return body


def make_reply(op, body, keys, zipped=False, enc="plain", seed=None):
    if zipped:
        body = gzip.compress(body, mtime=0)
    if enc == "m9":
        body = m9_encode(body, keys["decode"], keys, seed)
    elif enc == "xor":
        body = xor_encode(body, keys)
    header = bytearray(16)
    if op == "appstore":
        header[0], header[1], header[3] = 0x41, 0x53, 1 if enc == "m9" else 0
    else:
        header[0] = REPLIES[op]
        header[1] = 1 if zipped else 0
        header[2] = {"plain": 0, "xor": 1, "m9": 0x0B}[enc]
    return bytes(header) + body


# ---------------------------------------------------------------- command line

def main(argv):
    keys = load_keys()
    opts = {}
    args = []
    i = 0
    while i < len(argv):
        if argv[i] == "--gzip":
            opts["gzip"] = True
        elif argv[i] in ("--enc", "--seed"):
            opts[argv[i][2:]] = argv[i + 1]
            i += 1
        else:
            args.append(argv[i])
        i += 1
    seed = int(opts["seed"]) if "seed" in opts else None
    cmd = args[0]
    if cmd == "sample":
        for cls in args[1:]:
            print(encode(cls, sample(cls)).hex())
        return 0
    if cmd == "reencode":
        for cls, text in zip(args[1::2], args[2::2]):
            print(encode(cls, decode(cls, bytes.fromhex(text))).hex())
        return 0
    elif cmd == "dump":
        print(json.dumps(to_json(decode(args[1], bytes.fromhex(args[2])))))
        return 0
    elif cmd == "open-request":
        out = open_request(args[1], bytes.fromhex(args[2]), keys)
    elif cmd == "make-reply":
        out = make_reply(args[1], bytes.fromhex(args[2]), keys, opts.get("gzip", False),
                         opts.get("enc", "plain"), seed)
    elif cmd == "xor-encode":
        out = xor_encode(bytes.fromhex(args[1]), keys)
    elif cmd == "xor-decode":
        out = xor_decode(bytes.fromhex(args[1]), keys)
    elif cmd == "m9-encode":
        out = m9_encode(bytes.fromhex(args[2]), keys[args[1]], keys, seed)
    elif cmd == "m9-decode":
        out = m9_decode(bytes.fromhex(args[2]), keys[args[1]], keys)
    else:
        raise ProtoError("unknown command " + cmd)
    print(out.hex())
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (ProtoError, KeyError, IndexError, ValueError) as e:
        print("vqproto: %s" % e, file=sys.stderr)
        sys.exit(1)
