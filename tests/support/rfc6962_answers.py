"""RFC 6962 HTTP API answers (get-sth, get-entries, get-proof-by-hash, get-entry-and-proof,
get-sth-consistency) computed from a static-ct-api log's files, for the tests' HTTP server: the
same entries, the same Merkle tree and the same signed tree head, so that a log read through
either API must give the same certificates.

The checkpoint's signature line of the log (keyID || timestamp || DigitallySigned) signs the same
TreeHeadSignature as a get-sth answer: the answer is the checkpoint's tree and that
DigitallySigned. The Merkle tree is computed here by RFC 6962 2.1's recursive definitions, not by
the reader's code.

Run alone, it prints the get-sth answer of a checkpoint file:
    python3 rfc6962_answers.py sth CHECKPOINT
"""

import base64
import hashlib
import json
import os
import struct
import sys
import urllib.parse

TILE_WIDTH = 256

# Hostile answers, each named by a fault: what the reader must refuse.
FAULTS = ("tampered-entry", "wrong-path", "wrong-consistency", "extra-entry", "no-entries",
          "no-entry-and-proof", "tampered-tile")


def sth_of_checkpoint(note):
    """The get-sth answer (a dict) of a checkpoint's octets."""
    text, _, signatures = note.partition(b"\n\n")
    _, size, root = text.decode().split("\n")[:3]
    line = signatures.decode().split("\n")[0]
    signature = base64.b64decode(line.rsplit(" ", 1)[1])
    return {
        "tree_size": int(size),
        "timestamp": struct.unpack(">Q", signature[4:12])[0],
        "sha256_root_hash": root,
        "tree_head_signature": base64.b64encode(signature[12:]).decode(),
    }


def opaque(data, length_octets):
    return len(data).to_bytes(length_octets, "big") + data


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, count):
        part = self.data[self.at:self.at + count]
        self.at += count
        return part

    def uint(self, count):
        return int.from_bytes(self.take(count), "big")

    def opaque(self, length_octets):
        return self.take(self.uint(length_octets))


def tile_path(index):
    digits = f"{index:03d}"
    groups = []
    while len(digits) > 3:
        groups.insert(0, digits[-3:])
        digits = digits[:-3]
    groups.insert(0, digits.rjust(3, "0"))
    return "/".join(["x" + group for group in groups[:-1]] + [groups[-1]])


def read_entries(folder, size):
    """The (leaf_input, extra_data) of the first size entries of the log in folder."""
    entries = []
    for tile in range((size + TILE_WIDTH - 1) // TILE_WIDTH):
        width = min(TILE_WIDTH, size - tile * TILE_WIDTH)
        full = os.path.join(folder, "tile", "data", tile_path(tile))
        partial = f"{full}.p/{width}"
        path = full if os.path.isfile(full) else partial
        with open(path, "rb") as source:
            reader = Reader(source.read())
        for _ in range(width):
            start = reader.at
            reader.take(8)
            entry_type = reader.uint(2)
            if entry_type == 0:
                reader.opaque(3)
            else:
                reader.take(32)
                reader.opaque(3)
            reader.opaque(2)
            timestamped_entry = reader.data[start:reader.at]
            if entry_type == 0:
                extra_data = opaque(b"", 3)
            else:
                extra_data = opaque(reader.opaque(3), 3) + opaque(b"", 3)
            reader.opaque(2)
            entries.append((b"\x00\x00" + timestamped_entry, extra_data))
    return entries


class Rfc6962Log:
    """The answers of one log, its entries read once."""

    def __init__(self, folder, checkpoint, cap, fault):
        with open(checkpoint, "rb") as source:
            self.sth = sth_of_checkpoint(source.read())
        self.entries = read_entries(folder, self.sth["tree_size"])
        self.leaves = [hashlib.sha256(b"\x00" + leaf).digest() for leaf, _ in self.entries]
        self.index_of = {}
        for index, leaf in enumerate(self.leaves):
            self.index_of.setdefault(leaf, index)
        self.cap = cap
        self.fault = fault
        self.hashes = {}

    def tree_hash(self, first, count):
        if count == 1:
            return self.leaves[first]
        key = (first, count)
        if key not in self.hashes:
            split = 1 << ((count - 1).bit_length() - 1)
            self.hashes[key] = hashlib.sha256(
                b"\x01" + self.tree_hash(first, split) +
                self.tree_hash(first + split, count - split)).digest()
        return self.hashes[key]

    def path(self, m, first, count):
        if count <= 1:
            return []
        split = 1 << ((count - 1).bit_length() - 1)
        if m < split:
            return self.path(m, first, split) + [self.tree_hash(first + split, count - split)]
        return self.path(m - split, first + split, count - split) + [self.tree_hash(first, split)]

    def subproof(self, m, first, count, whole):
        if m == count:
            return [] if whole else [self.tree_hash(first, count)]
        split = 1 << ((count - 1).bit_length() - 1)
        if m <= split:
            return self.subproof(m, first, split, whole) + [
                self.tree_hash(first + split, count - split)]
        return self.subproof(m - split, first + split, count - split, False) + [
            self.tree_hash(first, split)]

    def damaged(self, nodes):
        if nodes and self.fault in ("wrong-path", "wrong-consistency"):
            nodes = list(nodes)
            nodes[-1] = bytes([nodes[-1][0] ^ 1]) + nodes[-1][1:]
        return [base64.b64encode(node).decode() for node in nodes]

    def answer(self, endpoint, query):
        """The status and JSON body of endpoint (get-sth, ...) for the query's parameters."""
        parameters = {name: values[0] for name, values in urllib.parse.parse_qs(query).items()}
        try:
            if endpoint == "get-sth":
                return 200, self.sth
            if endpoint == "get-entries":
                start, end = int(parameters["start"]), int(parameters["end"])
                if start > end or end >= len(self.entries):
                    return 400, {"error": "bad range"}
                end = min(end, start + self.cap - 1)
                if self.fault == "no-entries":
                    end = start - 1
                if self.fault == "extra-entry":
                    end = min(end + 1, len(self.entries) - 1)
                answered = []
                for index in range(start, end + 1):
                    leaf, extra = self.entries[index]
                    if self.fault == "tampered-entry" and index == start:
                        # An octet of the certificate's signature value: the entry still reads.
                        # Before the 10 octets of the extensions, leaf_index alone.
                        leaf = leaf[:-11] + bytes([leaf[-11] ^ 1]) + leaf[-10:]
                    answered.append({"leaf_input": base64.b64encode(leaf).decode(),
                                     "extra_data": base64.b64encode(extra).decode()})
                return 200, {"entries": answered}
            if endpoint == "get-proof-by-hash":
                leaf = base64.b64decode(parameters["hash"], validate=True)
                size = int(parameters["tree_size"])
                index = self.index_of.get(leaf)
                if index is None or index >= size or size > len(self.leaves):
                    return 400, {"error": "no such leaf"}
                return 200, {"leaf_index": index,
                             "audit_path": self.damaged(self.path(index, 0, size))}
            if endpoint == "get-entry-and-proof" and self.fault != "no-entry-and-proof":
                index, size = int(parameters["leaf_index"]), int(parameters["tree_size"])
                if index >= size or size > len(self.leaves):
                    return 400, {"error": "no such leaf"}
                leaf, extra = self.entries[index]
                return 200, {"leaf_input": base64.b64encode(leaf).decode(),
                             "extra_data": base64.b64encode(extra).decode(),
                             "audit_path": self.damaged(self.path(index, 0, size))}
            if endpoint == "get-sth-consistency":
                first, second = int(parameters["first"]), int(parameters["second"])
                if first > second or second > len(self.leaves):
                    return 400, {"error": "bad sizes"}
                proof = self.subproof(first, 0, second, True) if first > 0 else []
                return 200, {"consistency": self.damaged(proof)}
        except (KeyError, ValueError):
            return 400, {"error": "bad parameters"}
        return 404, {"error": "no such endpoint"}


def encoded(body):
    return json.dumps(body).encode()


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "sth":
        sys.exit("usage: rfc6962_answers.py sth CHECKPOINT")
    with open(sys.argv[2], "rb") as checkpoint:
        sys.stdout.write(json.dumps(sth_of_checkpoint(checkpoint.read())) + "\n")
