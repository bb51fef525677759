out.bin out.inc: -h
