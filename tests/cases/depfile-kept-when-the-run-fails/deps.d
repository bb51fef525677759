out.bin out.inc: script.txt \
 old.bin

old.bin:
