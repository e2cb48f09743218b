# Prints every record of a table as python3-dbf reads it: record number,
# deletion mark, then the fields in a canonical form.
import sys
import warnings
warnings.simplefilter('ignore')
import dbf

t = dbf.Table(sys.argv[1], codepage='cp852')
t.open()
specs = [t.field_info(n) for n in t.field_names]
for r in t:
    out = [str(dbf.recno(r) + 1), 'D' if dbf.is_deleted(r) else '-']
    for spec, v in zip(specs, tuple(r)):
        kind = chr(spec[0]) if isinstance(spec[0], int) else str(spec[0])
        if v is None:
            out.append('')
        elif kind == 'N':
            out.append('%.*f' % (spec[2], v))
        elif kind == 'D':
            out.append(v.isoformat())
        elif kind == 'L':
            out.append('T' if v else 'F')
        else:
            out.append(str(v).rstrip())
    print('|'.join(out))
t.close()
