#!/usr/bin/env python3
"""Prints the live records of a .dbf as JSON, read by dbfread (a reader independent of the
writer): [{"FIELD": value, ...}, ...], dates as ISO text, text decoded from Windows-1251."""
import datetime
import json
import sys

from dbfread import DBF

def plain(v):
    return v.isoformat() if isinstance(v, datetime.date) else v

table = DBF(sys.argv[1], encoding="cp1251", char_decode_errors="strict")
print(json.dumps([{k: plain(v) for k, v in r.items()} for r in table], ensure_ascii=False))
