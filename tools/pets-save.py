#!/usr/bin/env python3
"""Gives the player of a save (as `tile-meadow-save dump` writes it) a number of pets, spread over
the breeds in turn, and optionally marks today's reward as taken, for the measuring tools.

    tools/pets-save.py IN.json OUT.json --pets N [--awake SECONDS] [--daily-taken]

Convert OUT.json back with `tile-meadow-save convert OUT.json GameData.dat`. A save without pet
lists (the farm's breeds) is refused with a message and OUT is not written."""
import argparse
import json
import sys


def object_ids(node):
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "id" and isinstance(value, int):
                yield value
            else:
                yield from object_ids(value)
    elif isinstance(node, list):
        for value in node:
            yield from object_ids(value)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--pets", type=int, required=True)
    parser.add_argument("--awake", type=float, default=30.0, help="awake time of each pet (s)")
    parser.add_argument("--daily-taken", action="store_true")
    args = parser.parse_args()
    with open(args.input, encoding="utf-8-sig") as f:
        save = json.load(f)
    pairs = save.get("KeyValuePairs", [])
    lists = [kv for kv in pairs if kv.get("type") == "PetList" and isinstance(kv.get("items"), list)]
    if args.pets > 0 and not lists:
        sys.exit(f"pets-save: {args.input} holds no pet lists (open the farm's level once first)")
    # Every record is an object of the save's graph and needs an id of its own.
    next_id = max(object_ids(save), default=0) + 1
    for i in range(args.pets):
        kv = lists[i % len(lists)]
        kv["items"].append({"id": next_id, "AwakeTimeRemain": args.awake})
        next_id += 1
    for kv in lists:
        kv["items"] = [item for item in kv["items"] if item is not None]
        kv["size"] = kv["version"] = len(kv["items"])
    if args.daily_taken:
        values = {kv["key"]: kv for kv in pairs}
        if "BeginDateIndexGotReward" not in values or "LastDateIndexGotReward" not in values:
            sys.exit(f"pets-save: {args.input} holds no daily reward days")
        values["LastDateIndexGotReward"]["value"] = values["BeginDateIndexGotReward"]["value"]
    with open(args.output, "w", encoding="utf-8") as f:
        json.dump(save, f)


if __name__ == "__main__":
    main()
