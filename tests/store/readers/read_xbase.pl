# Prints every record of a table as the Perl XBase module reads it: record
# number, deletion mark, then the fields in a canonical form.
use strict;
use warnings;
use XBase;
use Encode qw(decode);
binmode STDOUT, ':encoding(UTF-8)';
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
my @types = $t->field_types;
my @dec = $t->field_decimals;
for my $i (0 .. $t->last_record) {
    my ($del, @v) = $t->get_record($i);
    my @out = ($i + 1, $del ? 'D' : '-');
    for my $j (0 .. $#v) {
        my $x = $v[$j];
        my $ty = $types[$j];
        if (!defined $x) { push @out, '' }
        elsif ($ty eq 'N') { push @out, sprintf('%.*f', $dec[$j], $x) }
        elsif ($ty eq 'D') { push @out, ($x =~ /^(\d{4})(\d\d)(\d\d)$/ ? "$1-$2-$3" : '') }
        elsif ($ty eq 'L') { push @out, ($x ? 'T' : 'F') }
        else { $x =~ s/\s+$//; push @out, decode('cp852', $x) }
    }
    print join('|', @out), "\n";
}
