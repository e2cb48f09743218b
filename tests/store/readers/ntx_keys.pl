# Prints the keys of an NTX index in index order as the Perl XBase index
# reader walks them: key|record number.
use strict;
use warnings;
use XBase::Index;
my $i = XBase::Index->new($ARGV[0], type => 'C') or die XBase::Index->errstr;
$i->prepare_select or die $i->errstr;
while (my ($k, $r) = $i->fetch) { print "$k|$r\n" }
