# Prints the live records of a table as python3-dbfread reads them, one line
# per record, fields joined by '|' in a canonical form.
import sys
from dbfread import DBF

t = DBF(sys.argv[1], encoding='cp852')
decimals = {f.name: f.decimal_count for f in t.fields}
types = {f.name: f.type for f in t.fields}
for r in t:
    out = []
    for name, v in r.items():
        if v is None:
            out.append('')
        elif types[name] == 'N':
            out.append('%.*f' % (decimals[name], v))
        elif types[name] == 'D':
            out.append(v.isoformat())
        elif types[name] == 'L':
            out.append('T' if v else 'F')
        else:
            out.append(str(v).rstrip())
    print('|'.join(out))
print('deleted:', len(t.deleted))
