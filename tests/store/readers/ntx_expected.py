# The expected index order of a table, computed by python3-dbf from a key
# function mirroring the key expression: key|record number.
#   argv[2] = "dtos": DTOS(data)+STR(RECNO(),5)
#   argv[2] = "indeks": indeks (duplicates in record order)
import sys
import warnings
warnings.simplefilter('ignore')
import dbf

t = dbf.Table(sys.argv[1])
t.open()
if sys.argv[2] == 'dtos':
    key = lambda r: (r.data.strftime('%Y%m%d') if r.data else ' ' * 8) + '%5d' % (dbf.recno(r) + 1)
    order = key
else:
    key = lambda r: r.indeks.ljust(8)
    order = lambda r: (key(r), dbf.recno(r))
for r in t.create_index(order):
    print('%s|%d' % (key(r), dbf.recno(r) + 1))
t.close()
