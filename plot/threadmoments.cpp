#include "threadmoments.h"

#include "vodozirizora.h"

calculateMomentsThread::calculateMomentsThread(QObject* parent)
    : QThread(parent), vodozIrizora(new VodozIrizora(nullptr))
{
}

calculateMomentsThread::~calculateMomentsThread()
{
    delete vodozIrizora;
}

void calculateMomentsThread::run()
{
}
